/*
 * Edits an option text, name=value pairs separated by semicolons, as a property grid. open decodes
 * the first text, Open splits it into stored pairs, SetVisibleRows sizes the frame, and
 * addSpecRows adds one row per option in the spec, filled from the forced, stored or default
 * value. A text holding a piece with no '=' that contains a variable reference switches to a plain
 * line edit instead. texts commits any in-place edit and rebuilds the text from active rows plus
 * the stored options kept without a row; with a preview, grid changes go to the host, and the
 * host's row and column resizes come back as row values.
 */
#include "action_editor/prop_edit_frame.h"

#include "action_editor/editor_services.h"
#include "base/number_format.h"
#include "base/option_text.h"
#include "base/text.h"
#include "controls/option_grid.h"
#include "controls/vel_db_grid.h"
#include "gui/glyph_buttons.h"
#include "gui/head_panel.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace omx::editor
{

using namespace omx::controls;

namespace
{

// The grid's default column width: right clicks beyond it open the edit
// menu, within its active box the Enable/Disable menu.
constexpr int kDefaultColWidth = 50;

ObjectPositionEditor& positionEditor()
{
    // Function-local static set by SetObjectPositionEditor; while it is empty, SetPosition reads
    // the rows and returns without opening anything.
    static ObjectPositionEditor editor;
    return editor;
}

// The option grid reads yes words, colours and fonts with the option-text
// conventions.
void InstallOptionTexts()
{
    // A yes reader already present means the readers are installed, so this runs once.
    if (optionValueTexts().isYes)
        return;
    InstallOptionValueTexts({
        [](std::string_view t) { return IsTrueText(t); },
        [](std::string_view t, Color& c) { return TextToColor(t, c); },
        [](std::string_view t, Color& a, Color& b, Color d1, Color d2) {
            TextToColorPair(t, a, b, d1, d2);
        },
        [](std::string_view t, FontSpec& f) { TextToFont(t, f); },
    });
}

std::vector<std::string> CommaItems(const std::string& commaText)
{
    std::vector<std::string> items;
    // An empty text gives no items at all, rather than one empty item.
    if (commaText.empty())
        return items;
    SplitQuotedList(commaText, ',', items);
    return items;
}

std::string PickListText(const OptionRowSpec& row)
{
    // The delimiter lists are joined with commas, quoting any item that holds a comma, so "a" and
    // "b,c" give a,"b,c". Subroutine names separated by CRLF or CR become a comma list:
    // "A\r\nB\rC" gives "A,B,C". Fixed rows fall through to the row's own pick list.
    switch (row.pickSource) {
    case PickSource::LongDelimiters:
    case PickSource::ShortDelimiters: {
        const auto items = row.pickSource == PickSource::LongDelimiters ? LongDelimiterList()
                                                                        : ShortDelimiterList();
        std::string text;
        for (const auto& item : items) {
            if (!text.empty())
                text += ",";
            text += item.find(',') != std::string::npos ? "\"" + item + "\"" : item;
        }
        return text;
    }
    case PickSource::Subroutines:
        return replaceAll(replaceAll(GetSubroutineNames(), "\r\n", "\r"), "\r", ",");
    case PickSource::Fixed:
        break;
    }
    return row.pickList;
}

// The key column's width for a row name: its text and ": ", 28 more, and 2
// for each inner capital when the grid spaces them.
int KeyWidth(const QFontMetrics& fm, const std::string& name, bool spacing)
{
    // For "RowHeight" with spacing on, the inner capital H adds 2 to the measured width.
    int w = fm.horizontalAdvance(QString::fromStdString(name + ": ")) + 28;
    if (spacing)
        for (std::size_t i = 1; i < name.size(); ++i)
            if (name[i] >= 'A' && name[i] <= 'Z')
                w += 2;
    return w;
}

// One pair of an option text as the actions read it back (SplitOptionList):
// a value holding ";" or a name holding a double quote makes the whole pair
// quoted, inner double quotes doubled.
std::string OptionPair(const std::string& key, const std::string& value)
{
    const std::string pair = key + "=" + value;
    // A value such as a;b under key Font becomes "Font=a;b" in quotes; a quote in the value alone,
    // without a ';', leaves the pair unquoted.
    if (value.find(';') == std::string::npos && key.find('"') == std::string::npos)
        return pair;
    return "\"" + replaceAll(pair, "\"", "\"\"") + "\"";
}

} // namespace

bool OptionTextShownAsText(const std::string& optionText)
{
    // A blank text is never shown as text. Otherwise it is shown as text when any ';' piece has no
    // '=' but holds a variable reference, since such a piece cannot become a row.
    if (trim(optionText).empty())
        return false;
    std::vector<std::string> pieces;
    SplitOptionList(optionText, ';', pieces);
    return std::any_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
        return piece.find('=') == std::string::npos && plugin::ContainsVariableRef(piece);
    });
}

void SetObjectPositionEditor(ObjectPositionEditor editor)
{
    positionEditor() = std::move(editor);
}

// The key column starts at kDefaultColWidth and AddRow widens it. String changes reach the preview
// only while m_updateDepth is 0. The viewport filter drives the right-click menus and catches the
// in-place editor when it is created.
TPropEditFrame::TPropEditFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    InstallOptionTexts();
    setDesignSize(441, 194);
    makeHeader(spec.caption, spec.subCaption);
    m_header->setGlyphHint("Unable to open table for preview.");

    PropEditor = new TTessaryPropertyGrid(m_header);
    PropEditor->SetDisplayOptions(doAutoColResize | doKeyColFixed);
    PropEditor->SetFixedColor(15526895);
    PropEditor->SetGridLineColor(clBtnShadow);
    PropEditor->SetTitleCaptions({ "Property", "Value" });
    PropEditor->SetCustomTitleSpacing(!spec.plainTitles);
    PropEditor->SetDefaultRowHeight(18);
    PropEditor->SetColWidth(0, kDefaultColWidth);
    PropEditor->SetColWidth(1, 343);
    PropEditor->OnEditButtonClick = [this] { EditButtonClick(); };
    PropEditor->OnStringsChange = [this] {
        if (m_updateDepth == 0)
            ApplyToPreview();
    };
    PropEditor->viewport()->installEventFilter(this);
    m_header->setFocusControl(PropEditor);

    ShowPreviewBtn = new gui::TTessarySpeedButton(m_header);
    static_cast<gui::TTessarySpeedButton*>(ShowPreviewBtn)->SetCaption("Show Preview");
    static_cast<gui::TTessarySpeedButton*>(ShowPreviewBtn)->SetFlat(true);
    HidePreviewBtn = new gui::TTessarySpeedButton(m_header);
    static_cast<gui::TTessarySpeedButton*>(HidePreviewBtn)->SetCaption("Hide Preview");
    static_cast<gui::TTessarySpeedButton*>(HidePreviewBtn)->SetFlat(true);
    // Both preview buttons start hidden and toggle the preview; Open shows Show Preview only when
    // the spec asks for it.
    for (QWidget* b : { ShowPreviewBtn, HidePreviewBtn }) {
        b->resize(92, 18);
        static_cast<gui::TTessarySpeedButton*>(b)->OnClick = [this] { TogglePreview(); };
        b->hide();
    }

    OptionPanel = new QWidget(m_header);
    OptionPanel->hide();
    SetPositionBtn = MakeGlyphButton(
        OptionPanel, ButtonGlyph::Position, "Preview screen position", [this] { SetPosition(); });

    ContextMenu = new QMenu(this);
    // Each edit action works on the grid's in-place editor at the moment it is triggered, and does
    // nothing when there is none.
    const auto editorAction = [this](const char* text, auto&& op) {
        QAction* a = ContextMenu->addAction(QString::fromUtf8(text));
        connect(a, &QAction::triggered, this, [this, op] {
            if (QLineEdit* e = PropEditor->InplaceEditor()) {
                op(*e);
                e->update();
            }
        });
        return a;
    };
    QAction* undo = editorAction("Undo", [](QLineEdit& e) { e.undo(); });
    ContextMenu->addSeparator();
    QAction* cut = editorAction("Cut", [](QLineEdit& e) { e.cut(); });
    QAction* copy = editorAction("Copy", [](QLineEdit& e) { e.copy(); });
    QAction* paste = editorAction("Paste", [](QLineEdit& e) { e.paste(); });
    QAction* del = editorAction("Delete", [](QLineEdit& e) { e.del(); });
    ContextMenu->addSeparator();
    QAction* all = editorAction("Select All", [](QLineEdit& e) { e.selectAll(); });
    ContextMenu->addSeparator();
    QAction* var = ContextMenu->addAction(QStringLiteral("Insert Variable..."));
    // Without an editor the host is still asked (the version message, if
    // any, is the author's answer), but nothing is inserted.
    connect(
        var, &QAction::triggered, this, [this] { InsertVariable(PropEditor->InplaceEditor()); });
    // Enabling is worked out each time the menu opens, from the in-place editor's selection, undo
    // state and text, and from the clipboard.
    connect(ContextMenu, &QMenu::aboutToShow, this, [=, this] {
        QLineEdit* e = PropEditor->InplaceEditor();
        const bool sel = e && e->hasSelectedText();
        undo->setEnabled(e && e->isUndoAvailable());
        cut->setEnabled(sel);
        copy->setEnabled(sel);
        del->setEnabled(sel);
        paste->setEnabled(e && !QApplication::clipboard()->text().isEmpty());
        all->setEnabled(e && !e->text().isEmpty());
        var->setEnabled(true);
    });
    PropMenu = new QMenu(this);
    connect(PropMenu->addAction(QStringLiteral("Enable All")), &QAction::triggered, this,
        [this] { EnableAll(true); });
    connect(PropMenu->addAction(QStringLiteral("Disable All")), &QAction::triggered, this,
        [this] { EnableAll(false); });
    arrange();
}

void TPropEditFrame::arrange()
{
    if (!PropEditor)
        return;
    const QRect area = m_header->clientArea();
    // The grid is one pixel per row plus the rows plus 3: 8 rows of 18 give 8 + 144 + 3 = 155.
    const int gridHeight = m_rows + m_rows * PropEditor->DefaultRowHeight() + 3;
    if (TextEdit)
        TextEdit->setGeometry(area.left(), area.top(), area.width() - 6, 24);
    // isVisibleTo works before the frame itself is shown; the option panel takes 32 pixels from
    // the grid's right side only when Open made it visible.
    const int panelWidth = OptionPanel->isVisibleTo(m_header) ? 32 : 0;
    PropEditor->setGeometry(area.left(), area.top(), area.width() - 6 - panelWidth, gridHeight);
    OptionPanel->setGeometry(
        area.left() + area.width() - 6 - panelWidth, area.top(), panelWidth, gridHeight);
    SetPositionBtn->move(4, gridHeight - SetPositionBtn->height());
    const int right = width() - 4;
    ShowPreviewBtn->move(right - ShowPreviewBtn->width(), 2);
    HidePreviewBtn->move(right - HidePreviewBtn->width(), 2);
}

void TPropEditFrame::SetVisibleRows(int rows)
{
    // Zero or negative rows mean 8; the frame height is the header's client top plus the grid
    // height plus 16.
    m_rows = rows <= 0 ? 8 : rows;
    const int gridHeight = m_rows + m_rows * PropEditor->DefaultRowHeight() + 3;
    const int headerHeight = m_header->clientArea().top() + gridHeight + 6;
    resize(width(), headerHeight + 10);
    arrange();
}

void TPropEditFrame::Open(
    const std::string& optionText, bool allActive, bool previewButton, bool positionButton)
{
    // Resets the update depth and the stored options; pieces without '=' are dropped, and a pair
    // splits at its first '=', so "A=b=c" stores name A with value "b=c".
    m_updateDepth = 0;
    m_stored.clear();
    std::vector<std::string> pairs;
    // Read as the actions read it, so that a value holding a lone quote
    // keeps the options after it.
    if (!optionText.empty())
        SplitOptionList(optionText, ';', pairs);
    for (const auto& pair : pairs) {
        const auto eq = pair.find('=');
        if (eq == std::string::npos)
            continue;
        m_stored.push_back({ pair.substr(0, eq), pair.substr(eq + 1) });
    }
    m_allActive = allActive;
    ShowPreviewBtn->setVisible(previewButton);
    OptionPanel->setVisible(positionButton);
    m_pickFont = FontSpec {};
    arrange();
}

const TPropEditFrame::StoredOption* TPropEditFrame::storedOption(const std::string& name) const
{
    // Returns the first stored option whose name matches under sameText; the pointer is into
    // m_stored and lasts until the next Open.
    for (const auto& o : m_stored)
        if (sameText(o.name, name))
            return &o;
    return nullptr;
}

void TPropEditFrame::AddRow(const std::string& name, const std::string& forced,
    const std::string& defaultValue, TEditStyleEx style, const std::string& pickList)
{
    // The value comes from the forced text, else from the stored option, else from the default. An
    // empty stored value also falls back to the default, while the row still counts as named.
    std::string value = forced;
    bool named = false;
    const auto items = CommaItems(pickList);
    if (value.empty())
        if (const StoredOption* o = storedOption(name)) {
            value = o->value;
            named = true;
            // Pick items containing '~' have separate stored and shown texts; the stored value is
            // turned into its shown text here, and GetOptionText turns it back.
            if (style == esPickList && pickList.find('~') != std::string::npos)
                for (const auto& item : items)
                    if (sameText(PickListStoredText(item), value)) {
                        value = PickListShownText(item);
                        break;
                    }
        }
    if (value.empty() && !defaultValue.empty())
        value = defaultValue;
    BeginUpdate();
    // A row is active when the text named it or when every row is to be active; open asks for that
    // for a new action unless the spec is namedOnly.
    PropEditor->InsertRow(name, value, true, named || m_allActive);
    TItemProp& prop = PropEditor->Strings().ItemProp(PropEditor->Strings().Count() - 1);
    prop.SetEditStyle(style);
    if (style == esPickList)
        prop.SetPickList(items);
    EndUpdate();
    // The key column only grows, to fit the widest name so far.
    const int keyWidth = KeyWidth(fontMetrics(), name, PropEditor->CustomTitleSpacing());
    if (PropEditor->ColWidth(0) < keyWidth)
        PropEditor->SetColWidth(0, keyWidth);
}

void TPropEditFrame::ClearRows()
{
    BeginUpdate();
    PropEditor->Strings().Clear();
    EndUpdate();
}

std::string TPropEditFrame::GetOptionText() const
{
    // In text mode the line edit's text is returned as typed, without any row logic.
    if (TextEdit)
        return TextEdit->text().toStdString();
    std::string result;
    const TValueListStrings& lines = PropEditor->Strings();
    for (int i = 0; i < lines.Count(); ++i) {
        const TItemProp* prop = lines.FindItemProp(i);
        // Inactive rows and rows without item properties are left out of the text.
        if (!prop || !prop->Active())
            continue;
        if (!result.empty())
            result += ";";
        const std::string key = lines.Name(i);
        std::string value = lines.ValueFromIndex(i);
        if (prop->EditStyle() == esPickList)
            for (const auto& item : prop->PickList())
                if (item.find('~') != std::string::npos
                    && sameText(PickListShownText(item), value)) {
                    value = PickListStoredText(item);
                    break;
                }
        result += OptionPair(key, value);
    }
    // Where the rows are the table's columns, options no row shows (a column
    // the table no longer has, or a table that could not be opened) are kept
    // as they were; elsewhere only the options the layout names as read
    // without a row.
    const auto kept = [this](const std::string& name) {
        return spec().keepOtherOptions
            || std::any_of(spec().keptOptions.begin(), spec().keptOptions.end(),
                [&name](const std::string& k) { return sameText(k, name); });
    };
    for (const StoredOption& o : m_stored) {
        // For example, a stored Old=1 with no row is dropped unless the spec keeps other options
        // or lists Old among its kept options.
        if (lines.IndexOfName(o.name) >= 0 || !kept(o.name))
            continue;
        if (!result.empty())
            result += ";";
        result += OptionPair(o.name, o.value);
    }
    return result;
}

void TPropEditFrame::addSpecRows()
{
    const bool isNew = session().isNew();
    for (const OptionRowSpec& row : spec().options) {
        // A default marked only-when-new is skipped when an existing action is edited, so an
        // absent option is not made to look set.
        const std::string def = row.defaultOnlyWhenNew && !isNew ? std::string() : row.defaultValue;
        AddRow(row.name, {}, def, row.style, PickListText(row));
        if (row.secret)
            PropEditor->Strings().ItemProp(PropEditor->Strings().Count() - 1).SetSecret(true);
    }
}

void TPropEditFrame::open(const std::vector<std::string>& texts)
{
    // The order matters: Open fills the stored options the rows read, SetVisibleRows sizes the
    // frame before rows are added, and the text check runs last, so the grid exists even when it
    // is hidden.
    const std::string text = DecodeQuotes(texts.empty() ? std::string() : texts[0]);
    Open(text, session().isNew() && !spec().namedOnly, spec().previewButton, spec().positionButton);
    SetVisibleRows(spec().rows);
    addSpecRows();
    if (OptionTextShownAsText(text))
        showAsText(text);
    if (spec().previewButton) {
        // Only frames with a preview button follow the preview's row and column resizes.
        host().followPreviewResizes([this] { rowResized(); },
            [this](const std::string& field, int width) { columnResized(field, width); });
    }
}

std::vector<std::string> TPropEditFrame::texts()
{
    // Committing first puts a value still being typed into the text.
    if (PropEditor->EditorShowing())
        PropEditor->CommitEditor();
    return { EncodeQuotes(GetOptionText()) };
}

void TPropEditFrame::showAsText(const std::string& text)
{
    // Rows would drop what the variable stands for: the text is kept whole,
    // editable as text, and the grid and its buttons give way to it.
    TextEdit = new QLineEdit(m_header);
    TextEdit->setText(QString::fromStdString(text));
    TextEdit->setCursorPosition(0);
    TextEdit->setToolTip(QStringLiteral("The options are held as text"));
    PropEditor->hide();
    OptionPanel->hide();
    ShowPreviewBtn->hide();
    m_header->setFocusControl(TextEdit);
    TextEdit->show();
    arrange();
}

// Rewrites the row's name=value line; activation is optional because resizes of some rows record a
// value without switching the row on.
void TPropEditFrame::setRowValue(int line, const std::string& value, bool activate)
{
    TValueListStrings& lines = PropEditor->Strings();
    lines.Put(line, lines.Name(line) + "=" + value);
    if (activate)
        lines.ItemProp(line).SetActive(true);
    PropEditor->viewport()->update();
}

bool TPropEditFrame::PickColor(Color& color)
{
    try {
        // Without a new enough host or a query callback, or when the host declines, this answers
        // false; color is changed only after an answer has been parsed, and an exception also
        // gives false.
        if (plugin::HostVersion() < 411 || !plugin::hostCallbacks().HostQuery)
            return false;
        std::string answer;
        if (!plugin::AskHost(plugin::hqPickColor, std::to_string(color), answer))
            return false;
        color = static_cast<Color>(StrToIntIgnoringBlanks(answer));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TPropEditFrame::EditButtonClick()
{
    // The data line is the grid row minus the fixed title rows; the in-place edit is committed so
    // the value read is current.
    const int line = PropEditor->Row() - PropEditor->FixedRows();
    TValueListStrings& lines = PropEditor->Strings();
    if (line < 0 || line >= lines.Count())
        return;
    if (PropEditor->EditorShowing())
        PropEditor->CommitEditor();
    const std::string value = lines.ValueFromIndex(line);
    switch (lines.ItemProp(line).EditStyle()) {
    case esColor: {
        // Colour starts as ColorNone and gradients start as white pairs before the row's text is
        // read; the gradient's second edit button picks the second colour. A row is activated only
        // when a pick succeeds.
        Color c = ColorNone;
        TextToColor(value, c);
        if (PickColor(c))
            setRowValue(line, ColorToText(c), true);
        break;
    }
    case esFont: {
        TextToFont(value, m_pickFont);
        if (ChooseFontDialog(m_pickFont))
            setRowValue(line, FontToText(m_pickFont), true);
        break;
    }
    case esGradient: {
        Color a = clWhite, b = clWhite;
        TextToColorPair(value, a, b, clWhite, clWhite);
        const bool second
            = PropEditor->InplaceEditor() && PropEditor->InplaceEditor()->secondButton();
        if (PickColor(second ? b : a))
            setRowValue(line, ColorPairToText(a, b), true);
        break;
    }
    default:
        break;
    }
}

void TPropEditFrame::EnableAll(bool on)
{
    TValueListStrings& lines = PropEditor->Strings();
    for (int i = 0; i < lines.Count(); ++i)
        lines.ItemProp(i).SetActive(on);
    PropEditor->viewport()->update();
}

void TPropEditFrame::TogglePreview()
{
    // Swaps the two buttons, and pushes the current options as soon as the preview is shown.
    if (host().previewVisible()) {
        ShowPreviewBtn->show();
        HidePreviewBtn->hide();
        host().HidePreview();
    } else {
        ShowPreviewBtn->hide();
        HidePreviewBtn->show();
        host().ShowPreview();
        ApplyToPreview();
    }
}

void TPropEditFrame::ApplyToPreview()
{
    // Only grid-property and column-width actions feed the preview; any other action leaves it
    // alone.
    if (session().actionId() == plugin::aidSetGridProperties)
        host().ApplyGridProperties(GetOptionText());
    else if (session().actionId() == plugin::aidSetColumnWidths)
        host().ApplyColumnWidths(GetOptionText());
}

void TPropEditFrame::rowResized()
{
    // Ignored during updates, for other actions, and when the preview reports a negative row
    // height; the RowHeight row is set without activating it.
    if (m_updateDepth != 0 || session().actionId() != plugin::aidSetGridProperties
        || host().previewRowHeight() < 0)
        return;
    const int line = PropEditor->Strings().IndexOfName("RowHeight");
    if (line >= 0)
        setRowValue(line, std::to_string(host().previewRowHeight()), false);
}

void TPropEditFrame::columnResized(const std::string& field, int width)
{
    if (m_updateDepth != 0 || session().actionId() != plugin::aidSetColumnWidths)
        return;
    // The row named like the resized field is set and activated; a field without a row is ignored.
    const int line = PropEditor->Strings().IndexOfName(field);
    if (line >= 0)
        setRowValue(line, std::to_string(width), true);
}

void TPropEditFrame::SetPosition()
{
    TValueListStrings& lines = PropEditor->Strings();
    // A missing or non-numeric row gives the fallback; present reports whether the row exists at
    // all.
    const auto number = [&](const char* name, int fallback, bool& present) {
        const int line = lines.IndexOfName(name);
        present = line >= 0;
        int v = fallback;
        if (present && !TryStrToInt(trim(lines.ValueFromIndex(line)), v))
            v = fallback;
        return v;
    };
    bool hasLeft = false, hasTop = false, hasWidth = false, hasRows = false;
    int left = number("Left", 0, hasLeft);
    int top = number("Top", 0, hasTop);
    int width = number("Width", 150, hasWidth);
    const int rows = number("RowCount", 8, hasRows);
    // Without a RowCount row the height is 120; RowCount 10 gives 150. Writing back divides by 15,
    // so a height of 100 gives RowCount 6.
    int height = hasRows ? rows * 15 : 120;
    if (!positionEditor())
        return;
    if (!positionEditor()(
            std::string(plugin::ActionName(plugin::aidPopupValueList)), left, top, width, height))
        return;
    // Only rows that already exist are written, and they are not activated.
    const auto put = [&](const char* name, int value) {
        const int line = lines.IndexOfName(name);
        if (line >= 0)
            setRowValue(line, std::to_string(value), false);
    };
    put("Left", left);
    put("Top", top);
    put("Width", width);
    put("RowCount", height / 15);
}

bool TPropEditFrame::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* viewport = PropEditor->viewport();
    if (watched == viewport && event->type() == QEvent::ChildPolished) {
        // The in-place editor (made on first edit) shows the frame's menu too.
        if (auto* child = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child())) {
            child->setContextMenuPolicy(Qt::NoContextMenu);
            child->installEventFilter(this);
        }
    } else if (event->type() == QEvent::MouseButtonPress
        && (watched == viewport || watched == PropEditor->InplaceEditor())) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            // Distances count from the grid's left edge.
            const int x
                = static_cast<QWidget*>(watched)->mapTo(PropEditor, me->position().toPoint()).x();
            if (x > kDefaultColWidth)
                ContextMenu->popup(me->globalPosition().toPoint());
            else if (x < 18)
                PropMenu->popup(me->globalPosition().toPoint());
            // Every right press on the grid or its editor is consumed, so the grid never receives
            // it.
            return true;
        }
    }
    return TEditorFrame::eventFilter(watched, event);
}

} // namespace omx::editor
