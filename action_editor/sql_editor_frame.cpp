/*
 * Builds the SQL parameter frame: a QPlainTextEdit under a bar of drawn buttons, with a context
 * menu, hidden table and field combos and a warning label. The host's one-line stored text goes
 * through SqlEditorText into the editor on open, and back through SqlStoredText on texts, with
 * quotes decoded and encoded around it. Button and menu actions, selection and undo-state changes
 * end in UpdateButtons, and clipboard changes end in updatePaste; these keep the buttons and menu
 * items in step. Each document change notes which lines hold "|", so setStoreWarning can show or
 * hide the warning and re-run arrange. Import, export and printing go through replaceable dialogs
 * kept in function-local statics.
 */
#include "action_editor/sql_editor_frame.h"

#include "action_editor/connection_history.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "action_editor/vel_printer.h"
#include "base/byte_stream.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gui/canvas.h"
#include "gui/divider.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/head_panel.h"
#include "gui/headless.h"
#include "gui/list_controls.h"
#include "gui/wait_cursor.h"
#include "plugin/core/host_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <filesystem>
#include <stdexcept>

namespace omx::editor
{

namespace fs = std::filesystem;

namespace
{

// The bytes the editor shows for a stored "[#182]"; SqlEditorText and SqlStoredText swap the two.
const std::string kPilcrow = "\xC2\xB6";
// Width and height of each bar button, the height of the bar, and the height of each divider.
constexpr int kButtonSize = 24;

// Empty until SetPlainTextPrintDialog installs one; Print tests it and shows an alert while it is
// empty.
PlainTextPrintDialog& printDialog()
{
    static PlainTextPrintDialog dialog;
    return dialog;
}

// Empty until SetSqlFileDialog installs one; Import and Export use QtFileDialog while it is empty.
SqlFileDialog& fileDialog()
{
    static SqlFileDialog dialog;
    return dialog;
}

// Default SqlFileDialog: false when headless, without a widget application (a QCoreApplication
// only), or when the user cancels, since Qt returns an empty name then; otherwise file gets the
// chosen path.
bool QtFileDialog(bool save, const std::string& title, const std::string& folder,
    const std::string& filter, std::string& file)
{
    if (gui::isHeadless() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString t = QString::fromStdString(title);
    const QString f = QString::fromStdString(DialogFilter(filter));
    const QString chosen = save ? QFileDialog::getSaveFileName(
                               QApplication::activeWindow(), t, QString::fromStdString(folder), f)
                                : QFileDialog::getOpenFileName(QApplication::activeWindow(), t,
                                    QString::fromStdString(folder), f);
    if (chosen.isEmpty())
        return false;
    file = chosen.toStdString();
    return true;
}

std::string SqlFilter()
{
    // Description and pattern pairs joined by "|": SQL files first, then any file.
    return LoadStr(sidSqlFiles) + "|*.sql|" + LoadStr(sidAnyFile) + " (*.*)|*.*";
}

// The lines of a text: CR LF, CR and LF end a line; a line break at the end
// starts no further line.
std::vector<std::string> Lines(const std::string& text)
{
    // Worked examples: "a\r\nb\rc\n" gives a, b, c; "a\n\nb" gives a, an empty line, b; "a\n\n"
    // gives a and one empty line, since only a non-empty tail adds a line; an empty text gives no
    // lines.
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // A CR followed by LF is one break; skipping the LF keeps it from ending an extra
            // empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The glyphs of the button bar that the editor's other frames do not draw.
enum class BarGlyph { Open, Save, Print, Cut, Copy, Paste, Delete, Table };

// Draws on a transparent 16 by 16 image; the .5 coordinates put one-pixel antialiased pen lines on
// pixel centres so they stay sharp.
QImage BarGlyphImage(BarGlyph glyph)
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(64, 64, 64);
    const QColor paper(255, 255, 255);
    const QColor blue(58, 110, 165);
    // A sheet of paper: an outlined white rectangle with grey text lines every 2 pixels, drawn
    // twice for Copy and once over the board for Paste.
    auto page = [&](QRectF r) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(r);
        p.setPen(QColor(150, 150, 150));
        for (double y = r.top() + 3; y < r.bottom() - 1; y += 2)
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    };
    switch (glyph) {
    case BarGlyph::Open: {
        p.setPen(QColor(140, 100, 20));
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF({ QPointF(1.5, 4.5), QPointF(6.5, 4.5), QPointF(7.5, 5.5),
            QPointF(13.5, 5.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5) }));
        p.setBrush(QColor(250, 220, 120));
        p.drawPolygon(QPolygonF(
            { QPointF(3.5, 8.5), QPointF(15.5, 8.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5) }));
        break;
    }
    case BarGlyph::Save: {
        p.setPen(ink);
        p.setBrush(blue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(paper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    }
    case BarGlyph::Print: {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(190, 190, 190));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
        p.setBrush(paper);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        p.setPen(QColor(40, 160, 40));
        p.drawPoint(QPointF(12.5, 8.5));
        break;
    }
    case BarGlyph::Cut: {
        p.setPen(QPen(ink, 1.2));
        p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10.5));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(180, 30, 30), 1.3));
        p.drawEllipse(QPointF(4.5, 12.5), 2.3, 2.3);
        p.drawEllipse(QPointF(11.5, 12.5), 2.3, 2.3);
        break;
    }
    case BarGlyph::Copy:
        page(QRectF(1.5, 1.5, 8, 10));
        page(QRectF(6.5, 4.5, 8, 10));
        break;
    case BarGlyph::Paste: {
        p.setPen(QColor(110, 70, 20));
        p.setBrush(QColor(190, 140, 70));
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
        p.setBrush(QColor(200, 200, 200));
        p.setPen(ink);
        p.drawRect(QRectF(4.5, 1.5, 4, 2));
        page(QRectF(6.5, 6.5, 8, 8));
        break;
    }
    case BarGlyph::Delete: {
        p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    case BarGlyph::Table: {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.fillRect(QRectF(2, 3, 12, 3), blue);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(QPointF(2, 9.5), QPointF(14, 9.5));
        p.drawLine(QPointF(6.5, 6), QPointF(6.5, 13));
        p.drawLine(QPointF(10.5, 6), QPointF(10.5, 13));
        break;
    }
    }
    return img;
}

QWidget* BarButton(
    QWidget* parent, const QImage& glyph, const char* hint, std::function<void()> click)
{
    // A flat speed button of the bar's size; the click handler is moved into OnClick and runs
    // inside gui::guarded.
    auto* b = new gui::TTessarySpeedButton(parent);
    b->SetFlat(true);
    b->SetGlyph(ButtonGlyphBitmap(glyph));
    b->setToolTip(QString::fromUtf8(hint));
    b->resize(kButtonSize, kButtonSize);
    b->OnClick = [click = std::move(click)] { gui::guarded([&] { click(); }); };
    return b;
}

void SetEnabledWhenChanged(QWidget* w, bool enabled)
{
    // Touches the state only when it differs, so UpdateButtons, which runs on every selection
    // change, leaves unchanged controls alone.
    if (w->isEnabled() != enabled)
        w->setEnabled(enabled);
}

void SetEnabledWhenChanged(QAction* a, bool enabled)
{
    if (a->isEnabled() != enabled)
        a->setEnabled(enabled);
}

} // namespace

// ---- stored text --------------------------------------------------------------------------

std::string SqlEditorText(const std::string& stored)
{
    // Pilcrow forms are swapped before bars become line breaks: "a|[#182]" gives "a", a line
    // break, then kPilcrow.
    return replaceAll(replaceAll(stored, "[#182]", kPilcrow), "|", "\n");
}

std::string SqlStoredText(const std::string& editorText)
{
    // CR LF is replaced before lone LF, since the other order would leave a CR before each "|":
    // "a\r\nb" gives "a|b".
    const std::string pilcrows = replaceAll(editorText, kPilcrow, "[#182]");
    return replaceAll(replaceAll(pilcrows, "\r\n", "|"), "\n", "|");
}

void SetPlainTextPrintDialog(PlainTextPrintDialog dialog)
{
    // Replaces the shared static; an empty function makes Print show its alert again.
    printDialog() = std::move(dialog);
}

void SetSqlFileDialog(SqlFileDialog dialog)
{
    // Replaces the shared static; an empty function brings back QtFileDialog.
    fileDialog() = std::move(dialog);
}

// ---- the frame --------------------------------------------------------------------------

TSQLEditorFrame::TSQLEditorFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(453, 262);
    // Falls back to the caption "SQL Commands:" when the spec gives none.
    makeHeader(spec.caption.empty() ? std::string("SQL Commands:") : spec.caption, spec.subCaption);

    ButtonBar = new QWidget(m_header);
    // place puts each widget at the running x, which then grows by the widget's width: three
    // 24-pixel buttons and a 7-pixel divider put the Cut button at 79.
    int x = 0;
    auto place = [&](QWidget* w) {
        w->move(x, 0);
        x += w->width();
    };
    auto divider = [&] {
        auto* d = new gui::TTessaryDivider(ButtonBar);
        d->resize(7, kButtonSize);
        place(d);
    };
    place(OpenBtn
        = BarButton(ButtonBar, BarGlyphImage(BarGlyph::Open), "Import", [this] { Import(); }));
    place(SaveBtn
        = BarButton(ButtonBar, BarGlyphImage(BarGlyph::Save), "Export", [this] { Export(); }));
    place(PrintBtn
        = BarButton(ButtonBar, BarGlyphImage(BarGlyph::Print), "Print", [this] { Print(); }));
    divider();
    // Each edit action calls UpdateButtons after it, since a cut or delete clears the selection
    // and changes the undo state.
    place(CutBtn = BarButton(ButtonBar, BarGlyphImage(BarGlyph::Cut), "Cut", [this] {
        CodeEditor->cut();
        UpdateButtons();
    }));
    place(CopyBtn = BarButton(ButtonBar, BarGlyphImage(BarGlyph::Copy), "Copy", [this] {
        CodeEditor->copy();
        UpdateButtons();
    }));
    place(PasteBtn = BarButton(ButtonBar, BarGlyphImage(BarGlyph::Paste), "Paste", [this] {
        CodeEditor->paste();
        UpdateButtons();
    }));
    place(DeleteBtn = BarButton(ButtonBar, BarGlyphImage(BarGlyph::Delete), "Delete", [this] {
        CodeEditor->textCursor().removeSelectedText();
        UpdateButtons();
    }));
    divider();
    place(TableBtn = BarButton(ButtonBar, BarGlyphImage(BarGlyph::Table), "Insert table",
              [this] { ShowTableMenu(false); }));
    place(FieldBtn = MakeGlyphButton(
              ButtonBar, ButtonGlyph::Field, "Insert field", [this] { ShowTableMenu(true); }));
    // Both glyph buttons are resized to the bar's button size, so place spaces them like the
    // others.
    FieldBtn->resize(kButtonSize, kButtonSize);
    divider();
    place(VarBtn = MakeGlyphButton(ButtonBar, ButtonGlyph::Variable, "Insert variable", [this] {
        if (InsertVariable(CodeEditor))
            UpdateButtons();
    }));
    VarBtn->resize(kButtonSize, kButtonSize);
    // Table and field insertion stay off until linkedContentsChanged finds at least one table.
    TableBtn->setEnabled(false);
    FieldBtn->setEnabled(false);

    // Hidden combos: TableList is handed to the host through linkedTableBox, and FieldList is
    // refilled by TableItemClick; the user picks through the menus instead.
    TableList = new gui::TTessaryCombo(this);
    TableList->hide();
    FieldList = new gui::TTessaryCombo(this);
    FieldList->hide();

    CodeEditor = new QPlainTextEdit(m_header);
    CodeEditor->setObjectName(QStringLiteral("CodeEditor"));
    CodeEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    CodeEditor->setWordWrapMode(QTextOption::NoWrap);
    // Tab inserts a tab into the SQL rather than moving focus.
    CodeEditor->setTabChangesFocus(false);
    CodeEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CodeEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Custom policy so the connection below opens PopupMenu instead of the editor's built-in menu.
    CodeEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    m_header->setFocusControl(CodeEditor);

    StoreWarning = new QLabel(m_header);
    StoreWarning->setObjectName(QStringLiteral("StoreWarning"));
    StoreWarning->setWordWrap(true);
    StoreWarning->setStyleSheet(QStringLiteral("color: #a00000"));
    StoreWarning->hide();

    PopupMenu = new QMenu(this);
    // The context menu mirrors the bar's edit buttons; the actions are kept in members so
    // UpdateButtons and updatePaste can enable them.
    m_undo = PopupMenu->addAction(QStringLiteral("Undo"), this, [this] {
        CodeEditor->undo();
        UpdateButtons();
    });
    PopupMenu->addSeparator();
    m_cut = PopupMenu->addAction(QStringLiteral("Cut"), this, [this] {
        CodeEditor->cut();
        UpdateButtons();
    });
    m_copy = PopupMenu->addAction(QStringLiteral("Copy"), this, [this] {
        CodeEditor->copy();
        UpdateButtons();
    });
    m_paste = PopupMenu->addAction(QStringLiteral("Paste"), this, [this] {
        CodeEditor->paste();
        UpdateButtons();
    });
    m_delete = PopupMenu->addAction(QStringLiteral("Delete"), this, [this] {
        CodeEditor->textCursor().removeSelectedText();
        UpdateButtons();
    });
    PopupMenu->addSeparator();
    PopupMenu->addAction(QStringLiteral("Select All"), this, [this] {
        CodeEditor->selectAll();
        UpdateButtons();
    });
    // TableMenu serves both the table and the field button; FieldMenu is rebuilt for each chosen
    // table.
    TableMenu = new QMenu(this);
    FieldMenu = new QMenu(this);

    connect(CodeEditor, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenu->popup(CodeEditor->mapToGlobal(pos)); });
    connect(CodeEditor, &QPlainTextEdit::selectionChanged, this, [this] { UpdateButtons(); });
    connect(CodeEditor, &QPlainTextEdit::undoAvailable, this, [this] { UpdateButtons(); });
    // Each line (block) notes whether it holds a "|": a change reads only
    // the lines it touched, and looks at the notes of the others only when
    // the warning shows and might go, so keys stay fast on long texts.
    connect(CodeEditor->document(), &QTextDocument::contentsChange, this,
        [this](int position, int removed, int added) {
            const bool touched = markBars(position, position + added);
            if (touched)
                setStoreWarning(true);
            else if (m_warningShown && (removed > 0 || added > 0))
                setStoreWarning(anyBars());
        });
    // Without a clipboard the call below disables paste once and nothing updates it later;
    // otherwise each clipboard change re-checks for text.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { updatePaste(); });
    updatePaste();
    UpdateButtons();
    arrange();
}

void TSQLEditorFrame::arrange()
{
    // Nothing to lay out before CodeEditor exists.
    if (!CodeEditor)
        return;
    const QRect area = m_header->clientArea();
    const int width = area.width() - 8;
    ButtonBar->setGeometry(area.left(), area.top(), width, kButtonSize);
    // Example with an area at top 0 and 262 high: bottom is 254 and the editor starts at 28, so it
    // gets 226 pixels; a 30-pixel warning moves bottom to 222 and leaves 194.
    int bottom = area.top() + area.height() - 8; // the spacer
    // isVisibleTo asks about the label relative to this frame, so the layout comes out right even
    // while the frame itself is hidden.
    if (StoreWarning->isVisibleTo(this)) {
        const int h = StoreWarning->heightForWidth(width);
        StoreWarning->setGeometry(area.left(), bottom - h, width, h);
        bottom -= h + 2;
    }
    const int top = area.top() + kButtonSize + 4;
    // At least 40 pixels high, even when the warning would leave less.
    CodeEditor->setGeometry(area.left(), top, width, std::max(40, bottom - top));
}

QComboBox* TSQLEditorFrame::linkedTableBox()
{
    return TableList;
}

void TSQLEditorFrame::linkedContentsChanged()
{
    try {
        // The menu is rebuilt from scratch each time the host changes TableList; each action
        // captures its table name by value, so the name outlives the loop.
        TableMenu->clear();
        for (int i = 0; i < TableList->count(); ++i) {
            const std::string table = TableList->itemText(i).toStdString();
            QAction* a = TableMenu->addAction(QString::fromStdString(table));
            connect(a, &QAction::triggered, this,
                [this, table] { gui::guarded([&] { TableItemClick(table); }); });
        }
    } catch (const std::exception&) {
        // A menu that could not be built stays as far as it got.
    }
    TableBtn->setEnabled(TableList->count() > 0);
    // The field button follows the table button, because a field is reached through its table's
    // menu.
    FieldBtn->setEnabled(TableBtn->isEnabled());
}

void TSQLEditorFrame::ShowTableMenu(bool insertField)
{
    // Remembers which button opened the shared TableMenu; TableItemClick reads and clears the
    // flag.
    m_insertField = insertField;
    QWidget* button = insertField ? FieldBtn : TableBtn;
    // Pops the menu up just below the pressed button's lower-left corner.
    TableMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TSQLEditorFrame::TableItemClick(const std::string& table)
{
    if (m_insertField) {
        // The flag is cleared first, so the next table pick inserts a name unless the field button
        // opens the menu again.
        m_insertField = false;
        FieldList->clear();
        FieldMenu->clear();
        // FieldList and FieldMenu are refilled together with the table's field names from the
        // session's connection; each action captures its field by value.
        for (const auto& field : session().connection().fieldNames(table, true)) {
            FieldList->addItem(QString::fromStdString(field));
            QAction* a = FieldMenu->addAction(QString::fromStdString(field));
            connect(a, &QAction::triggered, this, [this, field] {
                InsertTextAtCaret(CodeEditor, field);
                UpdateButtons();
            });
        }
        // A table without fields shows no menu.
        if (!FieldMenu->isEmpty())
            FieldMenu->popup(QCursor::pos());
        return;
    }
    InsertTextAtCaret(CodeEditor, table);
    UpdateButtons();
}

void TSQLEditorFrame::SetSQL(const std::string& text)
{
    const EditorFont& f = EditorFontSetting();
    gui::CanvasFont font;
    font.spec.name = f.name;
    // A size of zero or less in the setting means 9 points.
    font.spec.size = f.size > 0 ? f.size : 9;
    CodeEditor->setFont(gui::MakeQFont(font, logicalDpiY()));
    CodeEditor->setPlainText(QString::fromStdString(SqlEditorText(text)));
    // Loading is not an edit: the document starts unmodified.
    CodeEditor->document()->setModified(false);
    // Checks every line's note, so a loaded text holding "|" shows the warning at once.
    setStoreWarning(anyBars());
    UpdateButtons();
}

std::string TSQLEditorFrame::GetSQL() const
{
    // The raw text keeps every character (plain text would turn
    // non-breaking spaces into blanks); paragraphs end in U+2029.
    QString raw = CodeEditor->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return SqlStoredText(raw.toStdString());
}

void TSQLEditorFrame::open(const std::vector<std::string>& texts)
{
    // Only the first text is used; with none the editor is emptied.
    SetSQL(DecodeQuotes(texts.empty() ? std::string() : texts[0]));
}

std::vector<std::string> TSQLEditorFrame::texts()
{
    // Quotes are encoded after the line breaks and pilcrows are converted, the reverse of the
    // order in open.
    return { EncodeQuotes(GetSQL()) };
}

void TSQLEditorFrame::updatePaste()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // Paste is enabled only while the clipboard offers text; a missing clipboard or missing mime
    // data counts as none.
    const bool text = data && data->hasText();
    SetEnabledWhenChanged(PasteBtn, text);
    SetEnabledWhenChanged(m_paste, text);
}

void TSQLEditorFrame::UpdateButtons()
{
    // Cut, copy and delete need a selection; undo follows the document's undo stack.
    const bool selection = CodeEditor->textCursor().hasSelection();
    SetEnabledWhenChanged(CutBtn, selection);
    SetEnabledWhenChanged(CopyBtn, selection);
    SetEnabledWhenChanged(DeleteBtn, selection);
    SetEnabledWhenChanged(m_cut, selection);
    SetEnabledWhenChanged(m_copy, selection);
    SetEnabledWhenChanged(m_delete, selection);
    SetEnabledWhenChanged(m_undo, CodeEditor->document()->isUndoAvailable());
}

bool TSQLEditorFrame::markBars(int from, int to)
{
    bool bars = false;
    QTextDocument* doc = CodeEditor->document();
    // Walks from the block holding from through each block starting at or before to, so a change
    // inside one line reads only that line; the note is 1 or 0, and a block never marked keeps
    // Qt's default, which is not 1.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        const bool bar = b.text().contains(QLatin1Char('|'));
        b.setUserState(bar ? 1 : 0);
        bars = bars || bar;
    }
    return bars;
}

bool TSQLEditorFrame::anyBars() const
{
    // Reads each line's note, not its text; only a 1 counts.
    for (QTextBlock b = CodeEditor->document()->begin(); b.isValid(); b = b.next())
        if (b.userState() == 1)
            return true;
    return false;
}

void TSQLEditorFrame::setStoreWarning(bool bar)
{
    // The label and the layout are touched only when the warning flips.
    if (bar == m_warningShown)
        return;
    m_warningShown = bar;
    StoreWarning->setText(bar ? QStringLiteral("The text holds \"|\", which the action reads as a "
                                               "line break: it cannot be stored as written.")
                              : QString());
    StoreWarning->setVisible(bar);
    // The label's visibility changes the editor's height, so the layout is redone.
    arrange();
}

void TSQLEditorFrame::ImportFile(const std::string& file)
{
    std::string all;
    try {
        // The whole file is read as bytes; a FileError becomes a runtime_error that names the
        // file.
        const auto bytes = readFile(file);
        all.assign(bytes.begin(), bytes.end());
    } catch (const FileError& e) {
        throw std::runtime_error("Cannot open file \"" + file + "\". " + e.reason());
    }
    std::string text;
    // Every line, the last included, gets a "\n": "SELECT 1\r\nFROM t" is inserted as "SELECT
    // 1\nFROM t\n", replacing any selection at the caret.
    for (const auto& line : Lines(all))
        text += line + "\n";
    CodeEditor->textCursor().insertText(QString::fromStdString(text));
    UpdateButtons();
}

void TSQLEditorFrame::ExportFile(const std::string& file)
{
    std::string text;
    const QTextCursor c = CodeEditor->textCursor();
    // The selection is written as it is, otherwise the whole text trimmed; either way every line
    // then ends in CR LF, so "a\nb" is written as "a\r\nb\r\n".
    if (c.hasSelection()) {
        QString s = c.selectedText();
        s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text = s.toStdString();
    } else {
        QString raw = CodeEditor->document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text = trim(raw.toStdString());
    }
    std::string out;
    for (const auto& line : Lines(text))
        out += line + "\r\n";
    // Whole, beside the file and renamed into place: an earlier file stays
    // as it was when the write fails; a pipe, a device or a read-only file
    // is refused.
    try {
        writeFileAtomic(file, std::string_view(out));
    } catch (const FileError& e) {
        throw std::runtime_error("Cannot write file \"" + file + "\". " + e.reason());
    }
}

void TSQLEditorFrame::Import()
{
    std::string file;
    // The installed dialog when there is one, else QtFileDialog wrapped in a temporary whose life
    // the reference extends.
    const SqlFileDialog& dialog = fileDialog() ? fileDialog() : SqlFileDialog(QtFileDialog);
    if (!dialog(false, LoadStr(sidImport), session().DatabaseDir, SqlFilter(), file))
        return;
    // The chosen folder is kept for the next dialog before reading, so it stays even when the
    // import throws.
    session().DatabaseDir = fs::path(file).parent_path().string();
    ImportFile(file);
}

void TSQLEditorFrame::Export()
{
    std::string file;
    const SqlFileDialog& dialog = fileDialog() ? fileDialog() : SqlFileDialog(QtFileDialog);
    if (!dialog(true, LoadStr(sidExport), session().DatabaseDir, SqlFilter(), file))
        return;
    // As in Import, the folder is remembered before the write can throw.
    session().DatabaseDir = fs::path(file).parent_path().string();
    ExportFile(file);
}

std::string TSQLEditorFrame::printText() const
{
    // The same raw conversion as GetSQL, without the stored-form replacements.
    QString raw = CodeEditor->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw.toStdString();
}

void TSQLEditorFrame::Print()
{
    if (!printDialog()) {
        ShowAlert("No printer can be used here.");
        return;
    }
    PlainTextPrintJob job;
    const QTextCursor cursor = CodeEditor->textCursor();
    // Selection-only printing is offered only when there is a selection; the cursor is read once,
    // so the offer and the later check agree.
    job.selectionOffered = cursor.hasSelection();
    // Cancel, or OK without a target, prints nothing.
    if (!printDialog()("SQL", job) || !job.target)
        return;
    std::string text = printText();
    // The selection replaces the whole text only when it was chosen and is still present.
    if (job.selection && cursor.hasSelection()) {
        QString s = cursor.selectedText();
        s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text = s.toStdString();
    }
    gui::WaitCursor wait;
    try {
        TVelPrinter printer(*job.target, job.paper);
        // At least one copy; the loop below prints each copy as its own document.
        printer.Options.Copies = static_cast<std::int16_t>(std::max(1, job.copies));
        printer.Options.Header.clear();
        printer.Options.Footer = "&p";
        const QFont editorFont = CodeEditor->font();
        const auto lines = Lines(text);
        // For each copy: begin the document, set the canvas font from the editor's family, bold
        // and italic, with the setting's size (9 when not positive), in black over a clear brush,
        // write every line, then end the document.
        for (int copy = 0; copy < printer.Options.Copies; ++copy) {
            printer.BeginDoc();
            gui::Canvas& canvas = job.target->canvas();
            gui::CanvasFont font;
            font.spec.name = editorFont.family().toStdString();
            font.spec.size = EditorFontSetting().size > 0 ? EditorFontSetting().size : 9;
            font.spec.style
                = (editorFont.bold() ? fsBold : fsNone) | (editorFont.italic() ? fsItalic : fsNone);
            font.spec.color = clBlack;
            canvas.setFont(font);
            canvas.brush().style = gui::BrushStyle::Clear;
            for (const auto& line : lines)
                printer.WriteLine(line);
            printer.EndDoc();
        }
        // finish runs once, after the last copy.
        if (job.finish)
            job.finish();
    } catch (const std::exception& e) {
        // On failure a job still printing is aborted, and the wait cursor is restored before the
        // error is reported.
        if (job.target->printing())
            job.target->AbortJob();
        wait.restore();
        plugin::ReportException(e);
    }
}

} // namespace omx::editor
