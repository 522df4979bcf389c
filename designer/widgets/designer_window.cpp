/*
 * Builds the designer's main window around a DesignerDocument and its SurfaceController, and
 * relays between the widgets and the document. Commands come from tables: buildActions makes one
 * QAction per entry, and the menus, toolbars and unit menu are then filled from place lists by
 * action name, so buildActions has to run first. The window is the document's view and prompts
 * object: the document calls back through pageShown, selectionChanged, commandStatesChanged and
 * the ask and choose methods, while palette controls write the document's current style and call
 * styleClick to apply it. Settings, recent files, the clipboard and keys are handled here too.
 */
#include "designer/widgets/designer_window.h"

#include "base/text.h"
#include "designer/core/designer_dialogs.h"
#include "designer/widgets/color_palette.h"
#include "designer/widgets/design_surface.h"
#include "designer/widgets/designer_cursors.h"
#include "designer/widgets/designer_help.h"
#include "designer/widgets/designer_icons.h"
#include "designer/widgets/error_display.h"
#include "designer/widgets/rulers.h"
#include "designer/widgets/vel_tab_set.h"
#include "gui/guard.h"
#include "gui/message_box.h"
#include "gui/screen_fit.h"
#include "imaging/bitmap.h"
#include "report/view_draw.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace omx::designer
{

// The designer's private clipboard format (CF_TESSARYRPTDATA).
static const QString kClipboardMime = QStringLiteral("application/x-cf-tessaryrptdata");

namespace
{

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Calls its function with the reason before the watched widget handles
// losing the focus.
class FocusOutFilter : public QObject
{
public:
    FocusOutFilter(QObject* parent, std::function<void(Qt::FocusReason)> onFocusOut)
        : QObject(parent)
        , m_onFocusOut(std::move(onFocusOut))
    {
    }
    // Returns what the base filter returns, so the focus-out event still reaches the watched box
    // after the callback has run.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_onFocusOut(static_cast<QFocusEvent*>(event)->reason());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(Qt::FocusReason)> m_onFocusOut;
};

// An editable palette box takes a value only when the author ends it (Enter,
// a pick from the list): the box's own activation on leaving, which would
// apply the text left there and take the focus to the page from the control
// the author moved to, is cut off.
void TakeValuesOnlyWhenEnded(QComboBox* box)
{
    // Cuts every connection from the line edit's editingFinished to the box itself; Enter still
    // reaches the handlers connected to returnPressed.
    QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
}

// Turns a caption into a tooltip: "&Open..." becomes "Open".
QString withoutDecor(QString caption)
{
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1String("...")))
        caption.chop(3);
    return caption;
}

// Converting to RGB32 first gives every scan line as 32-bit pixels whatever the source format;
// each pixel is then written as blue, green and red bytes of a 24-bit bitmap, and alpha is
// dropped.
imaging::TTQBitmap toBitmap(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    imaging::TTQBitmap bitmap;
    bitmap.Allocate(image.width(), image.height(), imaging::TPixelFormat::pf24bit);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* out = bitmap.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            out[3 * x] = static_cast<std::uint8_t>(qBlue(line[x]));
            out[3 * x + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
            out[3 * x + 2] = static_cast<std::uint8_t>(qRed(line[x]));
        }
    }
    return bitmap;
}

std::string programDir()
{
    return QCoreApplication::applicationDirPath().toStdString();
}

} // namespace

// The order of steps matters. Actions come before menus and toolbars, which look them up by name.
// The centre and the status bar come before setRulerFormat, which uses the unit button, the rulers
// and the readout labels. The first showPage and syncStyleControls run only once every control
// exists. The application-wide event filter comes last, so that eventFilter sees arrow keys sent
// to any widget of this window.
DesignerWindow::DesignerWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("DesignerWindow"));
    // Every dialog opened from here fits the screen (shrinks and scrolls).
    gui::FitDialogsToScreen();
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    // The document reports to this window and asks its questions through it; the destructor sets
    // both back to null.
    m_doc.setView(this);
    m_doc.setPrompts(this);
    buildActions();
    buildMenus();
    buildToolbars();
    buildCentre();
    buildStatusBar();
    m_palette = new TColorPalette(this);
    // Paste follows what this and other programs put on the clipboard.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
        [this] { gui::guarded([this] { updateControlStates(); }); });
    setMinimumSize(400, 400);
    resize(800, 600);
    // Unit 2 is the one the unit button shows as "in", which matches the text the button is made
    // with.
    setRulerFormat(2);
    m_doc.showPage(0);
    titleChanged();
    syncStyleControls();
    qApp->installEventFilter(this);
}

DesignerWindow::~DesignerWindow()
{
    m_doc.setView(nullptr);
    m_doc.setPrompts(nullptr);
}

// Gives null for an unknown name. Callers such as updateControlStates and setShowGrid use the
// result without checking, so every name they pass must be in the command tables.
QAction* DesignerWindow::action(const QString& name) const
{
    const auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second;
}

// ---- commands ---------------------------------------------------------------

void DesignerWindow::buildActions()
{
    // The four groups are made before any action, so that each command can join its group below; a
    // QActionGroup is exclusive by default, so checking one tool unchecks the rest.
    for (const CommandGroup group : { CommandGroup::Tools, CommandGroup::HorizontalAlign,
             CommandGroup::VerticalAlign, CommandGroup::RulerUnit })
        m_groups[group] = new QActionGroup(this);
    for (const WindowCommand& command : commands()) {
        // The icon comes from the designer glyph name when one is given, else from the style's
        // standard pixmap when standardIcon is not negative, else none.
        const QIcon icon = command.icon ? DesignerIcon(QString::fromLatin1(command.icon))
            : command.standardIcon >= 0
            ? style()->standardIcon(static_cast<QStyle::StandardPixmap>(command.standardIcon))
            : QIcon();
        auto* a = new QAction(icon, QString::fromLatin1(command.caption), this);
        if (!command.keys.isEmpty())
            a->setShortcuts(command.keys);
        a->setToolTip(withoutDecor(a->text()));
        a->setCheckable(command.checkable);
        a->setChecked(command.checked);
        a->setVisible(command.visible);
        if (command.group != CommandGroup::None)
            m_groups[command.group]->addAction(a);
        // Ruler unit actions carry their unit number, which the unit menu compares with the
        // current format each time it opens.
        if (command.group == CommandGroup::RulerUnit)
            a->setData(command.value);
        if (command.group == CommandGroup::Tools)
            m_toolActions[static_cast<Tool>(command.value)] = a;
        // The lambda holds a reference to the table entry and runs the command inside
        // gui::guarded, passing on whether the action is now checked.
        connect(a, &QAction::triggered, this, [this, &command](bool checked) {
            gui::guarded([&] { command.run(*this, command, checked); });
        });
        m_actions[QString::fromLatin1(command.name)] = a;
        // Adding every action to the window makes its shortcuts work while the window is active,
        // even for an action that no visible menu or toolbar shows.
        addAction(a);
    }
}

// A place item is an action name, "-" for a separator, or "[Reopen]" for the submenu that
// rebuildRecentMenus fills.
void DesignerWindow::fillMenu(QMenu* menu, const CommandPlace& place)
{
    for (const char* item : place.items) {
        const QString name = QString::fromLatin1(item);
        if (name == QLatin1String("-"))
            menu->addSeparator();
        else if (name == QLatin1String("[Reopen]"))
            m_reopenMenu = menu->addMenu(QStringLiteral("&Reopen"));
        else
            menu->addAction(action(name));
    }
}

void DesignerWindow::buildMenus()
{
    for (const CommandPlace& place : commandPlaces())
        if (place.kind == CommandPlace::Kind::Menu)
            fillMenu(menuBar()->addMenu(QString::fromLatin1(place.title)), place);
}

void DesignerWindow::fillToolbar(QToolBar* bar, const CommandPlace& place)
{
    bar->setObjectName(QString::fromLatin1(place.objectName));
    for (const char* item : place.items) {
        const QString name = QString::fromLatin1(item);
        if (name == QLatin1String("-"))
            bar->addSeparator();
        else if (name.startsWith(QLatin1Char('[')))
            bar->addWidget(makeToolbarWidget(bar, name.mid(1, name.size() - 2)));
        else
            bar->addAction(action(name));
    }
}

void DesignerWindow::buildToolbars()
{
    for (const CommandPlace& place : commandPlaces()) {
        const QString title = QString::fromLatin1(place.title);
        QToolBar* bar = nullptr;
        if (place.kind == CommandPlace::Kind::Toolbar) {
            // breakBefore starts a new toolbar row before this bar.
            if (place.breakBefore)
                addToolBarBreak();
            bar = addToolBar(title);
            fillToolbar(bar, place);
        } else if (place.kind == CommandPlace::Kind::VerticalToolbar) {
            // Vertical bars go to the left area; places of any other kind are skipped here.
            bar = new QToolBar(title, this);
            bar->setOrientation(Qt::Vertical);
            fillToolbar(bar, place);
            addToolBar(Qt::LeftToolBarArea, bar);
        } else {
            continue;
        }
        // Bars are found by object name and kept in members, so the palette, speed and tool bars
        // must carry these object names in the place table.
        for (const auto& [objectName, member] :
            { std::pair { "SpeedButtons", &m_speedBar }, std::pair { "TextStyles", &m_textStyles },
                std::pair { "ObjectStyles", &m_objectStyles }, std::pair { "Tools", &m_tools } })
            if (bar->objectName() == QLatin1String(objectName))
                *member = bar;
    }
    // The View menu's checks follow the palettes however they are closed.
    const std::pair<const char*, QToolBar*> views[]
        = { { "Show Speed Bar", m_speedBar }, { "Show Object Style Palette", m_objectStyles },
              { "Show Text Style Palette", m_textStyles } };
    for (const auto& [name, bar] : views) {
        QAction* a = action(name);
        connect(bar, &QToolBar::visibilityChanged, a, [a](bool on) { a->setChecked(on); });
    }
}

// Makes the widget for a bracketed toolbar item; any name not matched earlier is taken as the line
// width button.
QWidget* DesignerWindow::makeToolbarWidget(QToolBar* bar, const QString& name)
{
    if (name == QLatin1String("Open")) {
        auto* open = new QToolButton(bar);
        open->setDefaultAction(action("Open"));
        open->setObjectName(QStringLiteral("OpenButton"));
        // The drop-down is parented to the button, which lets rebuildRecentMenus find the button
        // again through the menu's parent.
        m_openDropDown = new QMenu(open); // attached while there are recent files
        return open;
    }
    if (name == QLatin1String("Font Name"))
        return makeFontNameBox(bar);
    if (name == QLatin1String("Font Size"))
        return makeFontSizeBox(bar);
    if (name == QLatin1String("Charset"))
        return makeCharsetBox(bar);
    if (name == QLatin1String("Font Color"))
        return m_fontColor = makeColorButton(bar, name, &DesignerStyle::fontColor, tagFontColor);
    if (name == QLatin1String("Fill Color")) {
        m_fillColor = makeColorButton(bar, name, &DesignerStyle::fillColor, tagFillColor);
        // The Fill Color face is 32 x 16, the size of ColorItemIcon's fill pixmap.
        m_fillColor->setIconSize(QSize(32, 16));
        return m_fillColor;
    }
    if (name == QLatin1String("Line Color"))
        return m_lineColor = makeColorButton(bar, name, &DesignerStyle::lineColor, tagLineColor);
    // Line Width
    m_lineWidth = new QToolButton(bar);
    m_lineWidth->setToolTip(name);
    m_lineWidth->setIconSize(QSize(24, 16));
    connect(m_lineWidth, &QToolButton::clicked, this, [this] { chooseLineWidth(); });
    return m_lineWidth;
}

// `color` points to a member of DesignerStyle. It is read at each click, so the palette opens at
// the current style's colour and writes the pick back into it; `tag` names the style that
// styleClick applies.
QToolButton* DesignerWindow::makeColorButton(
    QToolBar* bar, const QString& tip, Color DesignerStyle::*color, int tag)
{
    auto* button = new QToolButton(bar);
    button->setToolTip(tip);
    connect(button, &QToolButton::clicked, this,
        [this, button, color, tag] { chooseColor(button, m_doc.style().*color, tag); });
    return button;
}

QWidget* DesignerWindow::makeFontNameBox(QToolBar* bar)
{
    m_fontName = new QFontComboBox(bar);
    m_fontName->setMaxVisibleItems(16);
    m_fontName->setCurrentFont(QFont(QStringLiteral("Arial")));
    m_fontName->setMinimumWidth(150);
    // NoInsert keeps typed text from ever being added to the list.
    m_fontName->setInsertPolicy(QComboBox::NoInsert);
    TakeValuesOnlyWhenEnded(m_fontName);
    // A name is taken when the author ends it: a pick from the list, or
    // Enter on the name of an installed font (the box's own Enter picks the
    // entry of that spelling first). The box follows every letter typed
    // (currentFontChanged), so that is not listened to.
    auto apply = [this](const QString& family) {
        // m_updatingControls is set while syncStyleControls fills the boxes, so changes made there
        // are not taken as the author's.
        if (m_updatingControls || family.isEmpty())
            return;
        const std::string name = family.toStdString();
        // The box reports one Enter twice (its completer and its line):
        // a name in force already changes nothing.
        const auto selected = m_doc.selectedObjects();
        // Example: when the style's font is already the name given and every selected text object
        // uses it, the second report of one Enter returns here. Selected objects that are not text
        // objects are ignored by the test.
        if (m_doc.style().fontName == name
            && std::all_of(selected.begin(), selected.end(), [&](const report::TfrView* view) {
                   const auto* memo = dynamic_cast<const report::TfrMemoView*>(view);
                   return !memo || memo->Font.name == name;
               }))
            return;
        m_doc.style().fontName = name;
        styleClick(tagFontName);
    };
    connect(m_fontName, &QComboBox::activated, this,
        [this, apply](int index) { apply(m_fontName->itemText(index)); });
    // The name of the selected text object's font, else the current one.
    auto fontInForce = [this] {
        const StyleControlsState s = m_doc.styleControlsState();
        return q(s.hasTextStyle ? s.fontName : m_doc.style().fontName);
    };
    connect(m_fontName->lineEdit(), &QLineEdit::returnPressed, this, [this, apply, fontInForce] {
        const QString typed = m_fontName->currentText().trimmed();
        // MatchFixedString compares without regard to case, so a name typed in other capitals
        // finds the installed font and the box shows the list's spelling before it is applied.
        const int found = m_fontName->findText(typed, Qt::MatchFixedString);
        if (found < 0) {
            // Not the name of an installed font: the box shows the font in
            // force again.
            beep();
            m_fontName->setEditText(fontInForce());
            return;
        }
        const QString family = m_fontName->itemText(found);
        if (m_fontName->currentText() != family)
            m_fontName->setEditText(family);
        apply(family);
    });
    // Left without Enter, a name typed is dropped before the box would take
    // it on its own.
    m_fontName->installEventFilter(
        new FocusOutFilter(m_fontName, [this, fontInForce](Qt::FocusReason reason) {
            // Losing the focus to the box's own popup list keeps the text, since the list is part
            // of choosing.
            if (reason != Qt::PopupFocusReason && m_fontName->currentText() != fontInForce())
                m_fontName->setEditText(fontInForce());
        }));
    return m_fontName;
}

QWidget* DesignerWindow::makeFontSizeBox(QToolBar* bar)
{
    m_fontSize = new QComboBox(bar);
    m_fontSize->setEditable(true);
    m_fontSize->setMaxVisibleItems(19);
    for (int size : { 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 })
        m_fontSize->addItem(QString::number(size));
    // The validator accepts only whole numbers from 1 to 9999 in the box.
    m_fontSize->setValidator(new QIntValidator(1, 9999, m_fontSize));
    m_fontSize->setCurrentText(QStringLiteral("9"));
    m_fontSize->setInsertPolicy(QComboBox::NoInsert);
    TakeValuesOnlyWhenEnded(m_fontSize);
    auto sizeAccepted = [this] {
        if (m_updatingControls)
            return;
        bool ok = false;
        // Text that is not a number, or not above zero, is ignored and stays in the box.
        const int size = m_fontSize->currentText().toInt(&ok);
        if (!ok || size <= 0)
            return;
        // A size in force already changes nothing (the box may report one
        // Enter twice).
        const auto selected = m_doc.selectedObjects();
        if (m_doc.style().fontSize == size
            && std::all_of(selected.begin(), selected.end(), [&](const report::TfrView* view) {
                   const auto* memo = dynamic_cast<const report::TfrMemoView*>(view);
                   return !memo || memo->Font.size == size;
               }))
            return;
        m_doc.style().fontSize = size;
        styleClick(tagFontSize);
    };
    // Both Enter and a pick from the list apply a size; when both fire for one action, the check
    // above makes the second call change nothing.
    connect(m_fontSize->lineEdit(), &QLineEdit::returnPressed, this, sizeAccepted);
    connect(m_fontSize, &QComboBox::activated, this, sizeAccepted);
    // Left without Enter, a size typed is dropped, as a font name is.
    m_fontSize->installEventFilter(new FocusOutFilter(m_fontSize, [this](Qt::FocusReason reason) {
        // The size in force is the selected text's size when there is one, else the current
        // style's.
        const StyleControlsState s = m_doc.styleControlsState();
        const QString inForce
            = QString::number(s.hasTextStyle ? s.fontSize : m_doc.style().fontSize);
        if (reason != Qt::PopupFocusReason && m_fontSize->currentText() != inForce)
            m_fontSize->setCurrentText(inForce);
    }));
    return m_fontSize;
}

QWidget* DesignerWindow::makeCharsetBox(QToolBar* bar)
{
    m_charset = new QComboBox(bar);
    // Each entry's data holds its charset value, which findData uses to select entries by value.
    for (const auto& entry : CharsetTable())
        m_charset->addItem(QString::fromLatin1(entry.name), entry.value);
    connect(m_charset, &QComboBox::activated, this, [this](int index) {
        if (m_updatingControls || index < 0)
            return;
        const int charset = m_charset->itemData(index).toInt();
        // A text object whose text the set cannot hold keeps its set: its
        // lines could not be stored.
        for (const report::TfrView* view : m_doc.selectedObjects()) {
            const auto* memo = dynamic_cast<const report::TfrMemoView*>(view);
            if (!memo)
                continue;
            if (auto fault
                = CheckCharsetText(report::StringListText(memo->Lines), charset, memo->Name)) {
                m_charset->setCurrentIndex(m_charset->findData(m_doc.style().fontCharset));
                syncStyleControls();
                message(fault->message);
                return;
            }
        }
        m_doc.style().fontCharset = charset;
        styleClick(tagCharset);
    });
    return m_charset;
}

void DesignerWindow::pageProperties()
{
    // commandDone records whether the dialog changed anything; only then is the document marked
    // changed and the page shown again, which also scrolls to the top and marks the surface's page
    // image stale.
    m_doc.commandDone = m_doc.editPageProperties(m_doc.page());
    if (m_doc.commandDone) {
        m_doc.setModified(true);
        m_doc.showPage(m_doc.pageIndex());
    }
}

// A three-row grid: the unit button in the corner, the horizontal ruler beside it, the vertical
// ruler below it, the scrolled page in the remaining cell, and the page tabs across the whole
// bottom row.
void DesignerWindow::buildCentre()
{
    auto* work = new QWidget(this);
    auto* grid = new QGridLayout(work);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_unitButton = new QToolButton(work);
    m_unitButton->setText(QStringLiteral("in"));
    m_unitButton->setFixedSize(20, 20);
    m_unitButton->setAutoRaise(true);
    m_unitButton->setPopupMode(QToolButton::InstantPopup);
    // Hides the menu arrow, so the 20 x 20 button shows only the unit text.
    m_unitButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* unitMenu = new QMenu(m_unitButton);
    for (const CommandPlace& place : commandPlaces())
        if (place.kind == CommandPlace::Kind::UnitMenu)
            fillMenu(unitMenu, place);
    // The unit actions are checked when the menu opens, from the surface's ruler format, so the
    // check is right however the format was changed.
    connect(unitMenu, &QMenu::aboutToShow, this, [this, units = m_groups[CommandGroup::RulerUnit]] {
        for (auto* a : units->actions())
            a->setChecked(a->data().toInt() == m_surface.rulerFormat());
    });
    m_unitButton->setMenu(unitMenu);
    m_hRuler = new Ruler(Qt::Horizontal, m_surface, work);
    m_vRuler = new Ruler(Qt::Vertical, m_surface, work);
    m_scroll = new QScrollArea(work);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The holder keeps the size place() gives it instead of following the viewport, so scroll bars
    // appear when the page is larger than the view.
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Dark);
    QPalette pal = m_scroll->palette();
    pal.setColor(QPalette::Dark, QColor(128, 128, 128));
    m_scroll->setPalette(pal);
    // The page widget sits in a grey holder that place() makes at least as large as the viewport,
    // so the area around the page shows grey.
    m_surfaceHolder = new QWidget();
    m_surfaceHolder->setAutoFillBackground(true);
    QPalette holderPal = m_surfaceHolder->palette();
    holderPal.setColor(QPalette::Window, QColor(128, 128, 128));
    m_surfaceHolder->setPalette(holderPal);
    m_surfaceWidget = new DesignSurface(m_doc, m_surface, m_surfaceHolder);
    m_surfaceWidget->onReadouts = [this] { updateReadouts(); };
    m_surfaceWidget->onKey = [this](QKeyEvent* event) { return handleKey(event); };
    m_scroll->setWidget(m_surfaceHolder);
    // The rulers are moved on every scroll, since their zero is the page's position within the
    // scroll area.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
        [this] { updateRulers(); });
    connect(
        m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateRulers(); });
    grid->addWidget(m_unitButton, 0, 0);
    grid->addWidget(m_hRuler, 0, 1);
    grid->addWidget(m_vRuler, 1, 0);
    grid->addWidget(m_scroll, 1, 1);
    m_tabs = new TVelTabSet(work);
    m_tabs->setFixedHeight(21);
    // A click on the tab of the page already shown does nothing.
    m_tabs->OnClick = [this] {
        if (m_tabs->TabIndex() >= 0 && m_tabs->TabIndex() != m_doc.pageIndex())
            m_doc.showPage(m_tabs->TabIndex());
    };
    grid->addWidget(m_tabs, 2, 0, 1, 2);
    setCentralWidget(work);
}

void DesignerWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    m_position = new QLabel(bar);
    m_position->setMinimumWidth(120);
    m_size = new QLabel(bar);
    m_size->setMinimumWidth(120);
    // The size readout stays hidden until the surface reports a size; see updateReadouts.
    m_size->hide();
    auto* database = new QWidget(bar);
    auto* layout = new QHBoxLayout(database);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(new QLabel(QStringLiteral("Database:"), database));
    m_connection = new QLabel(QStringLiteral("Not Connected"), database);
    layout->addWidget(m_connection, 1);
    m_closeConnection = new QToolButton(database);
    m_closeConnection->setAutoRaise(true);
    m_closeConnection->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_closeConnection->setToolTip(QStringLiteral("Close database connection"));
    m_closeConnection->setEnabled(false);
    connect(m_closeConnection, &QToolButton::clicked, this,
        [this] { gui::guarded([this] { m_doc.closeConnection(); }); });
    layout->addWidget(m_closeConnection);
    database->setFixedWidth(225);
    m_status = new QLabel(bar);
    bar->addWidget(m_position);
    bar->addWidget(m_size);
    bar->addWidget(database);
    bar->addWidget(m_status, 1);
}

// ---- placing ----------------------------------------------------------------

void DesignerWindow::place()
{
    const auto& page = m_doc.page();
    // A page width or height of zero or less is taken as 1, so the surface never gets an empty
    // size.
    const int w = std::max(1, page.PrnInfo.Pgw), h = std::max(1, page.PrnInfo.Pgh);
    m_surfaceWidget->resize(w, h);
    const QSize viewport = m_scroll->viewport()->size();
    const int holderWidth = std::max(viewport.width(), w + 20);
    const int holderHeight = std::max(viewport.height(), h + 20);
    m_surfaceHolder->resize(holderWidth, holderHeight);
    // Example: a 600-wide page in a 900-wide viewport gives a 900-wide holder with the page at
    // (900 - 600) / 2 = 150; in a 500-wide viewport the holder is 620 wide and the page sits at
    // 10, leaving 10 pixels on each side.
    const int left = viewport.width() < w + 20 ? 10 : (viewport.width() - w) / 2;
    m_surfaceWidget->move(left, 10);
    updateRulers();
}

void DesignerWindow::updateRulers()
{
    if (!m_hRuler)
        return;
    // The page's top left in scroll area coordinates is the rulers' zero, which moves with
    // scrolling and centring; each ruler's resolution comes from the page's printer info for its
    // own axis.
    const QPoint origin = m_surfaceWidget->mapTo(m_scroll, QPoint(0, 0));
    m_hRuler->setResolution(m_doc.page().PrnInfo.ResX);
    m_vRuler->setResolution(m_doc.page().PrnInfo.ResY);
    m_hRuler->setOrigin(origin.x(), m_surfaceWidget->width());
    m_vRuler->setOrigin(origin.y(), m_surfaceWidget->height());
}

void DesignerWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Resizing the window places the page again, so it stays centred or keeps its margins.
    gui::guarded([this] { place(); });
}

// ---- view notices -----------------------------------------------------------

void DesignerWindow::pageShown()
{
    // A newly shown page starts scrolled to its top left; invalidatePage then has the surface draw
    // the page from the model at its next paint.
    m_scroll->horizontalScrollBar()->setValue(0);
    m_scroll->verticalScrollBar()->setValue(0);
    place();
    m_surfaceWidget->invalidatePage();
    m_hRuler->update();
    m_vRuler->update();
}

void DesignerWindow::repaintPage()
{
    if (m_surfaceWidget)
        m_surfaceWidget->invalidatePage();
}

void DesignerWindow::selectionChanged()
{
    syncStyleControls();
    if (m_surfaceWidget)
        m_surfaceWidget->update();
}

void DesignerWindow::pageTabsChanged()
{
    if (!m_tabs)
        return;
    const auto captions = m_doc.pageTabCaptions();
    // With as many pages as tabs only the captions are set; otherwise the tabs are built again
    // from the list.
    if (static_cast<int>(captions.size()) == m_tabs->count()) {
        for (std::size_t i = 0; i < captions.size(); ++i)
            m_tabs->setTabCaption(static_cast<int>(i), q(captions[i]));
    } else {
        QStringList list;
        for (const auto& c : captions)
            list << q(c);
        // OnClick is taken out while the tabs are rebuilt or moved, so that the change made here
        // does not come back as a click that calls showPage; it is put back afterwards.
        auto click = std::move(m_tabs->OnClick);
        m_tabs->setTabs(list);
        m_tabs->OnClick = std::move(click);
    }
    if (m_tabs->TabIndex() != m_doc.pageIndex()) {
        auto click = std::move(m_tabs->OnClick);
        m_tabs->setTabIndex(m_doc.pageIndex());
        m_tabs->OnClick = std::move(click);
    }
}

void DesignerWindow::commandStatesChanged()
{
    updateControlStates();
}

void DesignerWindow::titleChanged()
{
    setWindowTitle(q(m_doc.title()));
    // The recent menus are rebuilt with the title, since both follow the file the document has
    // open.
    rebuildRecentMenus();
}

void DesignerWindow::statusText(const std::string& text)
{
    if (m_status)
        m_status->setText(q(text));
}

void DesignerWindow::statusConnection(bool connected)
{
    m_connection->setText(
        connected ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
    m_closeConnection->setEnabled(connected);
}

void DesignerWindow::beep()
{
    QApplication::beep();
}

// ---- prompts ----------------------------------------------------------------

DesignerPrompts::Answer DesignerWindow::askSaveChanges(const std::string& text)
{
    // When promptOverride is set, it answers this and each of the other prompts in place of a
    // dialog.
    if (promptOverride)
        return promptOverride->askSaveChanges(text);
    // Cancel is the default button, and any result other than Yes or No counts as Cancel.
    switch (gui::ShowMessageBox(text, "Dedodi Doderizu", gui::MessageIcon::Question,
        gui::MessageButtons::YesNoCancel, gui::MessageResult::Cancel)) {
    case gui::MessageResult::Yes:
        return Answer::Yes;
    case gui::MessageResult::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool DesignerWindow::confirmOlderVersion(const std::string& text)
{
    if (promptOverride)
        return promptOverride->confirmOlderVersion(text);
    return gui::ShowMessageBox(text, "Notice", gui::MessageIcon::Warning,
               gui::MessageButtons::OkCancel, gui::MessageResult::Cancel)
        == gui::MessageResult::Ok;
}

bool DesignerWindow::confirmDeletePage()
{
    if (promptOverride)
        return promptOverride->confirmDeletePage();
    // No is the default button, so only an explicit Yes deletes the page.
    return gui::ShowMessageBox("Delete this page?", "Confirm", gui::MessageIcon::Question,
               gui::MessageButtons::YesNo, gui::MessageResult::No)
        == gui::MessageResult::Yes;
}

std::optional<std::string> DesignerWindow::chooseOpenFile(const std::string& folder)
{
    if (promptOverride)
        return promptOverride->chooseOpenFile(folder);
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open"), q(folder), QStringLiteral("Ombix Reports (*.omr)"));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

std::optional<std::string> DesignerWindow::chooseSaveFile(
    const std::string& folder, const std::string& proposed)
{
    if (promptOverride)
        return promptOverride->chooseSaveFile(folder, proposed);
    // With a proposed name, the dialog starts at that file name inside `folder`, and any folder
    // part of the proposal is dropped: folder "reports" and proposal "old/sales.omr" give
    // "reports/sales.omr".
    const QString start = proposed.empty()
        ? q(folder)
        : q((std::filesystem::path(folder) / std::filesystem::path(proposed).filename()).string());
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save As"), start, QStringLiteral("Ombix Reports (*.omr)"));
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

void DesignerWindow::message(const std::string& text)
{
    if (promptOverride)
        return promptOverride->message(text);
    gui::ShowMessageBox(text, "Dedodi Doderizu", gui::MessageIcon::Information);
}

void DesignerWindow::showError(std::exception_ptr error)
{
    if (promptOverride)
        return promptOverride->showError(error);
    // The exception is rethrown to learn its type. A std::exception is turned into text by
    // DatabaseErrorText and shown only when that text is not empty; anything else goes to
    // ShowDatabaseError.
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = DatabaseErrorText(e);
    } catch (...) {
        ShowDatabaseError(std::current_exception());
        return;
    }
    if (!text.empty())
        gui::ShowMessageBox(text, "Dedodi Doderizu", gui::MessageIcon::Error);
}

// ---- style controls ---------------------------------------------------------

void DesignerWindow::styleClick(int tag, bool checked, int vertical)
{
    // Changes made while syncStyleControls fills the controls are not applied.
    if (m_updatingControls)
        return;
    m_doc.applyStyle(tag, checked, vertical);
    // The focus goes back to the page after a style is applied, so the following keys go to the
    // surface.
    if (m_surfaceWidget)
        m_surfaceWidget->setFocus();
}

// Moves the focus to the page only when it lies inside the text or object style palette; focus
// anywhere else is left where it is.
void DesignerWindow::releasePaletteFocus()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !m_surfaceWidget)
        return;
    for (QToolBar* palette : { m_textStyles, m_objectStyles })
        if (palette && palette->isAncestorOf(focus)) {
            m_surfaceWidget->setFocus();
            return;
        }
}

void DesignerWindow::syncStyleControls()
{
    if (!m_fontName)
        return;
    // m_updatingControls stays set while the controls are changed below, so their handlers return
    // without applying a style; it is cleared before releasePaletteFocus.
    m_updatingControls = true;
    updateControlStates();
    const StyleControlsState s = m_doc.styleControlsState();
    auto check = [this](const char* name, bool on) {
        if (QAction* a = action(name))
            a->setChecked(on);
    };
    auto& style = m_doc.style();
    if (s.singleObject || s.many) {
        check("Top Border", s.borders[0]);
        check("Left Border", s.borders[1]);
        check("Bottom Border", s.borders[2]);
        check("Right Border", s.borders[3]);
        // The width is clamped to 0 to 10, the range the line width menu and its icon cover.
        style.lineWidth = std::clamp(s.lineWidth, 0, 10);
        // The line colour is taken only from a single object; the fill colour from one or many.
        if (s.singleObject)
            style.lineColor = s.lineColor;
        style.fillColor = s.fillColor;
        check("Bold", s.bold);
        check("Italics", s.italic);
        check("Underline", s.underline);
        if (s.many) {
            check("Left Align", true);
            check("Middle Align", false);
        }
    }
    if (s.hasTextStyle) {
        style.fontColor = s.fontColor;
        const QString family = q(s.fontName);
        // A font the machine lacks keeps its own name in the box.
        const int found = m_fontName->findText(family);
        if (found >= 0 && m_fontName->currentIndex() != found)
            m_fontName->setCurrentIndex(found);
        if (m_fontName->currentText() != family)
            m_fontName->setEditText(found >= 0 ? m_fontName->itemText(found) : family);
        if (m_fontSize->currentText() != QString::number(s.fontSize))
            m_fontSize->setCurrentText(QString::number(s.fontSize));
        // A negative charset leaves the box as it is.
        if (s.fontCharset >= 0)
            m_charset->setCurrentIndex(m_charset->findData(s.fontCharset));
        // Vertical 16 checks Bottom Align, 8 Middle Align and any other value Top Align;
        // horizontal 1 checks Right Align, 2 Center, any other non-negative value Left Align, and
        // a negative one checks none.
        check(s.vertical == 16    ? "Bottom Align"
                : s.vertical == 8 ? "Middle Align"
                                  : "Top Align",
            true);
        if (s.horizontal >= 0)
            check(s.horizontal == 1     ? "Right Align"
                    : s.horizontal == 2 ? "Center"
                                        : "Left Align",
                true);
    }
    // The four faces are redrawn from the style every time, whichever branches ran above.
    m_fillColor->setIcon(ColorItemIcon("fill", style.fillColor));
    m_lineColor->setIcon(ColorItemIcon("line", style.lineColor));
    m_fontColor->setIcon(ColorItemIcon("font", style.fontColor));
    m_lineWidth->setIcon(LineWidthIcon(style.lineWidth));
    m_updatingControls = false;
    releasePaletteFocus();
}

// Maps each rule to the control table check for the selection kind, or to the clipboard, or to the
// undo history: empty(true) for Undo and empty(false) for Redo.
bool DesignerWindow::commandEnabled(CommandEnabled rule, unsigned selectionKind)
{
    switch (rule) {
    case CommandEnabled::Always:
        return true;
    case CommandEnabled::SideBorders:
        return ControlEnabled(Control::SideBorders, selectionKind);
    case CommandEnabled::FullNoBorderFill:
        return ControlEnabled(Control::FullNoBorderFill, selectionKind);
    case CommandEnabled::TextStyle:
        return ControlEnabled(Control::TextStyle, selectionKind);
    case CommandEnabled::Arrange:
        return ControlEnabled(Control::Arrange, selectionKind);
    case CommandEnabled::Align:
        return ControlEnabled(Control::Align, selectionKind);
    case CommandEnabled::ObjectProperties:
        return ControlEnabled(Control::ObjectProperties, selectionKind);
    case CommandEnabled::ObjectPosition:
        return ControlEnabled(Control::ObjectPosition, selectionKind);
    case CommandEnabled::Paste:
        return canPaste();
    case CommandEnabled::Undo:
        return !m_doc.undoHistory().empty(true);
    case CommandEnabled::Redo:
        return !m_doc.undoHistory().empty(false);
    }
    // A rule not listed in the switch counts as enabled.
    return true;
}

void DesignerWindow::updateControlStates()
{
    // Does nothing until the toolbars and their controls exist.
    if (!m_fontName)
        return;
    const unsigned kind = m_doc.selectionKind();
    for (const WindowCommand& command : commands())
        if (command.enabled != CommandEnabled::Always)
            action(command.name)->setEnabled(commandEnabled(command.enabled, kind));
    // The palettes' own controls.
    m_fillColor->setEnabled(commandEnabled(CommandEnabled::FullNoBorderFill, kind));
    // Line colour and line width share one rule, apart from the fill colour's.
    const bool line = ControlEnabled(Control::LineColorWidth, kind);
    m_lineColor->setEnabled(line);
    m_lineWidth->setEnabled(line);
    const bool text = commandEnabled(CommandEnabled::TextStyle, kind);
    for (QWidget* control :
        std::initializer_list<QWidget*> { m_fontColor, m_fontName, m_fontSize, m_charset })
        control->setEnabled(text);
    if (QAction* reopen = m_reopenMenu ? m_reopenMenu->menuAction() : nullptr)
        reopen->setEnabled(!m_doc.recentFiles().empty());
}

void DesignerWindow::chooseColor(QToolButton* button, Color& target, int tag)
{
    // The palette pops up just below the button's bottom-left corner.
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    m_palette->CurrentColor = target;
    // Only OK from the palette writes the colour into the style member and applies it; any other
    // result leaves the style as it was.
    if (m_palette->Popup(at.x(), at.y()) != TPopUpPalette::OK)
        return;
    target = m_palette->CurrentColor;
    // The tag picks the face: the font or fill face for those tags, the line face for any other.
    button->setIcon(ColorItemIcon(tag == tagFontColor ? "font"
            : tag == tagFillColor                     ? "fill"
                                                      : "line",
        target));
    styleClick(tag);
}

void DesignerWindow::chooseLineWidth()
{
    // The menu opens modally with the current width checked; a chosen width of 0 means it closed
    // without a choice.
    LineWidthMenu menu(m_doc.style().lineWidth, this);
    menu.exec(m_lineWidth->mapToGlobal(QPoint(1, m_lineWidth->height() - 1)));
    if (menu.chosen() == 0)
        return;
    m_doc.style().lineWidth = menu.chosen();
    m_lineWidth->setIcon(LineWidthIcon(m_doc.style().lineWidth));
    styleClick(tagLineWidth);
}

// ---- options ----------------------------------------------------------------

void DesignerWindow::setRulerFormat(int unit)
{
    // Unit 0 shows "px", 1 "cm" and any other value "in". The position readout is reset to the
    // origin in the new unit, and the page image is marked stale.
    m_surface.setRulerFormat(unit);
    m_unitButton->setText(unit == 0 ? QStringLiteral("px")
            : unit == 1             ? QStringLiteral("cm")
                                    : QStringLiteral("in"));
    m_surface.positionText = m_surface.formatPosition(0) + ", " + m_surface.formatPosition(0, true);
    updateReadouts();
    m_hRuler->update();
    m_vRuler->update();
    repaintPage();
}

void DesignerWindow::setShowGrid(bool on)
{
    // The check is set before the early return, so the menu agrees with the value even when it did
    // not change.
    action("Show Grid")->setChecked(on);
    if (m_surface.showGrid == on)
        return;
    m_surface.showGrid = on;
    repaintPage();
}

void DesignerWindow::setGridSnap(bool on)
{
    action("Snap to Grid")->setChecked(on);
    // Snapping affects only how the mouse places objects, so nothing is drawn again.
    m_surface.gridSnap = on;
}

void DesignerWindow::updateReadouts()
{
    m_position->setText(q(m_surface.positionText));
    if (m_surface.sizeVisible) {
        // "to" introduces a line's end point, "size" an object's size.
        m_size->setText((m_surface.sizeIsLineEnd ? QStringLiteral("to ") : QStringLiteral("size "))
            + q(m_surface.sizeText));
        m_size->show();
    } else {
        m_size->hide();
    }
    // Checks the action of the surface's current tool when it is not checked yet; its exclusive
    // group unchecks the others.
    for (auto& [tool, a] : m_toolActions)
        if (tool == m_surface.tool && !a->isChecked())
            a->setChecked(true);
}

// ---- recent files and settings ----------------------------------------------

void DesignerWindow::rebuildRecentMenus()
{
    if (!m_reopenMenu)
        return;
    // Both recent-file menus are rebuilt from the document's list, and each path gets one entry in
    // each menu.
    m_reopenMenu->clear();
    m_openDropDown->clear();
    for (const auto& path : m_doc.recentFiles())
        for (QMenu* menu : { m_reopenMenu, m_openDropDown }) {
            QAction* a = menu->addAction(q(path));
            // The path is copied into the lambda, so it stays valid when reopen changes the
            // document's recent list.
            connect(a, &QAction::triggered, this, [this, path] {
                gui::guarded([&] {
                    m_doc.reopen(path);
                    rebuildRecentMenus();
                });
            });
        }
    m_reopenMenu->menuAction()->setEnabled(!m_doc.recentFiles().empty());
    // The Open button shows its drop-down arrow only while it has items.
    if (auto* open = qobject_cast<QToolButton*>(m_openDropDown->parent())) {
        const bool items = !m_doc.recentFiles().empty();
        open->setMenu(items ? m_openDropDown : nullptr);
        open->setPopupMode(items ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    }
}

void DesignerWindow::LoadSettings()
{
    SettingsStore store;
    m_settings = LoadDesignerSettings(store, programDir());
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With more than one screen the whole virtual desktop is the work area; with one screen, its
    // available area; with none, 1024 x 768 from the origin.
    const QRect available = QGuiApplication::screens().size() > 1 && screen
        ? screen->virtualGeometry()
        : (screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    const PlacementRect work { available.left(), available.top(), available.width(),
        available.height() };
    if (m_settings.mainWindowPos) {
        const PlacementRect current { x(), y(), width(), height() };
        // A stored position is fitted into the work area by PlaceFromSettings, and the window is
        // made at least 400 x 400.
        const PlacementRect r = PlaceFromSettings(*m_settings.mainWindowPos, current, work);
        setGeometry(r.left, r.top, std::max(400, r.width), std::max(400, r.height));
        if (m_settings.mainWindowState)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        const PlacementRect r = FirstRunPlacement(work);
        setGeometry(r.left, r.top, r.width, r.height);
        // On a first run the window is placed for the work area and maximised.
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    setShowGrid(m_settings.showGrid);
    setGridSnap(m_settings.gridSnap);
    setRulerFormat(m_settings.rulerFormat);
    // BandColour is shared by the report code, so it is set here for every report drawn.
    report::BandColour = m_settings.partitionColor;
    m_doc.reportDir = m_settings.reportDir;
    for (const auto& path : m_settings.recentFiles)
        m_doc.addRecentFile(path, false);
    // The toolbar layout is kept as base64 text of saveState, and restoreState reads the bars back
    // by their object names.
    if (!m_settings.toolbarLayout.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(m_settings.toolbarLayout)));
    rebuildRecentMenus();
}

void DesignerWindow::SaveSettings()
{
    // While maximised or minimised the normal geometry is stored, so the window comes back at its
    // restored size; whether it was maximised is stored on its own.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    m_settings.mainWindowState = isMaximized();
    // Stored as "left,top,width,height", for example "10,20,800,600".
    m_settings.mainWindowPos = std::to_string(normal.left()) + "," + std::to_string(normal.top())
        + "," + std::to_string(normal.width()) + "," + std::to_string(normal.height());
    m_settings.showGrid = m_surface.showGrid;
    m_settings.gridSnap = m_surface.gridSnap;
    m_settings.rulerFormat = m_surface.rulerFormat();
    m_settings.partitionColor = report::BandColour;
    m_settings.reportDir = m_doc.reportDir;
    m_settings.recentFiles = m_doc.recentFiles();
    m_settings.toolbarLayout = saveState().toBase64().toStdString();
    SettingsStore store;
    SaveDesignerSettings(store, m_settings);
}

void DesignerWindow::start(const QString& reportPath)
{
    // The cursors are loaded before anything is shown. Settings come before the report, so the
    // report folder and the recent list are in place. The modified flag is cleared again after
    // loading, so opening a report does not count as a change.
    LoadDesignerCursors();
    m_doc.clearUndo();
    m_doc.setModified(false);
    LoadSettings();
    // The first page is shown and placed before any report is loaded, so the window has a page
    // even when no path is given.
    m_doc.showPage(0);
    place();
    if (!reportPath.isEmpty())
        m_doc.loadFromFile(reportPath.toStdString(), true);
    m_doc.setModified(false);
    titleChanged();
}

void DesignerWindow::closeEvent(QCloseEvent* event)
{
    gui::guarded([&] {
        // When saveChanges returns false the close is refused and the window stays open.
        if (!m_doc.saveChanges()) {
            event->ignore();
            return;
        }
        m_doc.closeConnection();
        m_doc.clearUndo();
        if (!m_doc.currentFile().empty())
            m_doc.addRecentFile(m_doc.currentFile(), true);
        try {
            SaveSettings();
        } catch (const std::exception&) {
            // Settings that cannot be written do not keep the window open.
        }
        event->accept();
    });
}

// ---- clipboard --------------------------------------------------------------

void DesignerWindow::copyToClipboard()
{
    if (m_doc.selectedCount() == 0)
        return;
    // The records go into the MIME data under the designer's own format; the clipboard takes
    // ownership of the QMimeData.
    const auto records = m_doc.copyRecords();
    auto* mime = new QMimeData();
    mime->setData(kClipboardMime,
        QByteArray(
            reinterpret_cast<const char*>(records.data()), static_cast<qsizetype>(records.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
    // Paste is enabled at once, without waiting for the clipboard's change signal.
    updateControlStates();
}

void DesignerWindow::cutToClipboard()
{
    if (m_doc.selectedCount() == 0)
        return;
    // Cut is copy followed by delete, and does nothing without a selection.
    copyToClipboard();
    m_doc.deleteSelection();
}

bool DesignerWindow::canPaste() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // The designer's own records, an image or any text make paste possible, the three kinds
    // pasteFromClipboard takes.
    return mime && (mime->hasFormat(kClipboardMime) || mime->hasImage() || mime->hasText());
}

void DesignerWindow::pasteFromClipboard()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    // When the clipboard holds several kinds, the designer's records are taken before an image and
    // an image before text.
    if (mime->hasFormat(kClipboardMime)) {
        const QByteArray data = mime->data(kClipboardMime);
        try {
            // A ClipboardError is shown as a message and leaves the tool as it was; other
            // exceptions pass on to the caller.
            m_doc.pasteRecords(std::vector<std::uint8_t>(data.begin(), data.end()));
        } catch (const ClipboardError& error) {
            message(error.what());
            return;
        }
    } else if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (image.isNull())
            return;
        // Images are converted to a 24-bit bitmap before the document places them.
        m_doc.pasteBitmap(toBitmap(image));
    } else if (mime->hasText()) {
        try {
            m_doc.pasteText(mime->text().toStdString());
        } catch (const ClipboardError& error) {
            message(error.what());
            return;
        }
    } else {
        return;
    }
    // After a paste the selection tool is made current, its action checked, and the surface's own
    // cursor cleared.
    m_surface.tool = Tool::Selection;
    m_toolActions[Tool::Selection]->setChecked(true);
    m_surfaceWidget->unsetCursor();
}

// ---- keys and the rest ------------------------------------------------------

void DesignerWindow::deleteSelectionCommand()
{
    m_doc.deleteSelection();
}

bool DesignerWindow::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Page keys scroll by 200 pixels; the scroll bar keeps the value within its range at the
        // ends.
        bar->setValue(bar->value() + (event->key() == Qt::Key_PageUp ? -200 : 200));
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With nothing selected the arrow keys are not used and go on to the focused widget.
        if (m_doc.selectedCount() == 0)
            return false;
        // Each arrow gives one step on its own axis: Left gives (-1, 0), Down gives (0, 1).
        m_doc.moveSelection(event->key() == Qt::Key_Left ? -1
                : event->key() == Qt::Key_Right          ? 1
                                                         : 0,
            event->key() == Qt::Key_Up         ? -1
                : event->key() == Qt::Key_Down ? 1
                                               : 0);
        return true;
    default:
        return false;
    }
}

void DesignerWindow::keyPressEvent(QKeyEvent* event)
{
    bool used = false;
    gui::guarded([&] { used = handleKey(event); });
    if (used)
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses to widgets of this window, with no popup open, are looked at, so arrow keys
    // still work inside menus and drop-down lists.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
        || static_cast<QWidget*>(watched)->window() != this || QApplication::activePopupWidget())
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        bool used = false;
        gui::guarded([&] { used = handleKey(key); });
        // Arrows are taken before the focused widget sees them, so they move the selection even
        // when a toolbar control has the focus; unused arrows go on to that widget.
        return used;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

bool DesignerWindow::event(QEvent* event)
{
    // Activating the window refreshes the command states, since the clipboard may have changed
    // while another program was active.
    if (event->type() == QEvent::WindowActivate)
        gui::guarded([this] { updateControlStates(); });
    return QMainWindow::event(event);
}

void DesignerWindow::preview()
{
    auto& report = m_doc.report();
    // The preview runs modal whatever the report's own setting, which is put back afterwards on
    // both the normal and the failing path.
    const bool modal = report.ModalPreview;
    QCoreApplication::processEvents();
    // The report title is the file name without its folder and extension ("sales.omr" gives
    // "sales"), or empty for a report that has no file.
    report.Title = m_doc.currentFile().empty()
        ? std::string()
        : std::filesystem::path(m_doc.currentFile()).stem().string();
    report.ModalPreview = true;
    try {
        report.PrepareAndShow();
    } catch (...) {
        report.ModalPreview = modal;
        activateWindow();
        m_doc.showPage(0);
        // The window is activated and the first page shown again before the exception passes on,
        // as on the normal path.
        throw;
    }
    report.ModalPreview = modal;
    activateWindow();
    m_doc.showPage(0);
}

} // namespace omx::designer
