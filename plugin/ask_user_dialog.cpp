/*
 * Builds and shows the plug-ins' message dialog. The constructor creates the icon, the prompt and
 * three buttons at fixed sizes; Arrange fills in the texts and derives the dialog's size and the
 * buttons' places from them; AskUser runs the two in that order and then shows the dialog modally.
 * Each button ends the dialog with its own modal result, Escape presses the button cancelRole
 * picks, and without a widget application AskUser writes to standard error instead.
 */
#include "plugin/ask_user_dialog.h"

#include "base/string_table.h"
#include "gui/canvas.h"
#include "plugin/host_helpers.h"
#include "plugin/string_ids.h"
#include "plugin/ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cstdio>

namespace omx::plugin
{
namespace
{

constexpr int kButtonWidth = 69;
constexpr int kButtonHeight = 25;

// Shows the arrow cursor while the dialog is up and restores whatever the
// screen showed before, also when the dialog fails.
class NormalCursor
{
public:
    // QApplication keeps a stack of override cursors, so this pushes one and the destructor pops
    // exactly that one; refusing copies keeps the pop to a single time.
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;
};

bool widgetsAvailable()
{
    // Widgets need a QApplication; a QCoreApplication or QGuiApplication instance, or none at all,
    // makes the cast answer null.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TAskUserDialog::TAskUserDialog(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setFont(QFont(QString::fromStdString(SubstituteFontName("Arial")), 8));
    Image = new QLabel(this);
    Image->setGeometry(8, 8, 32, 32);
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Prompt = new QLabel(this);
    Prompt->move(48, 8);
    Prompt->setTextFormat(Qt::PlainText);
    YesButton = new QPushButton(this);
    NoButton = new QPushButton(this);
    CancelButton = new QPushButton(this);
    for (QPushButton* b : { YesButton, NoButton, CancelButton })
        b->resize(kButtonWidth, kButtonHeight);
    YesButton->setDefault(true);
    connect(YesButton, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoButton, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    resize(224, 111);
}

void TAskUserDialog::Arrange(const std::string& caption, const std::string& prompt,
    const std::string& yesCaption, const std::string& noCaption, const std::string& cancelCaption)
{
    setWindowTitle(QString::fromStdString(caption));
    QString text = QString::fromStdString(prompt);
    text.replace(u'|', u'\n');
    Prompt->setText(text);
    Prompt->adjustSize();

    // The lower of prompt and picture is centred on the higher.
    if (Prompt->height() < Image->height())
        Prompt->move(Prompt->x(), Image->y() + Image->height() / 2 - Prompt->height() / 2);
    else
        Image->move(Image->x(), Prompt->y() + Prompt->height() / 2 - Image->height() / 2);

    const bool two = !noCaption.empty();
    const bool three = two && !cancelCaption.empty();
    const int content = Image->width() + Prompt->width() + 24;
    int width = 0;
    if (three)
        width = YesButton->width() + NoButton->width() + CancelButton->width() + 24;
    else if (two)
        width = YesButton->width() + NoButton->width() + 20;
    else
        width = YesButton->width() + 16;
    // The wider of buttons and content wins. Example: a prompt 150 wide beside the 32-pixel icon
    // gives content 32 + 150 + 24 = 206, three buttons need 3 × 69 + 24 = 231, so the width is
    // 231.
    width = std::max(width, content);
    // Height is the lower bottom edge of icon or prompt plus the button height and 24; with the
    // icon's bottom at 40 that is 40 + 25 + 24 = 89, and the buttons' top lands at 89 - 25 - 8 =
    // 56.
    const int height = std::max(Image->y() + Image->height(), Prompt->y() + Prompt->height())
        + YesButton->height() + 24;
    setFixedSize(width, height);

    YesButton->setText(QString::fromStdString(yesCaption));
    NoButton->setText(QString::fromStdString(noCaption));
    CancelButton->setText(QString::fromStdString(cancelCaption));
    const int top = height - YesButton->height() - 8;
    for (QPushButton* b : { YesButton, NoButton, CancelButton })
        b->move(b->x(), top);
    const int centre = width / 2;
    // With three buttons No is centred and the others sit 4 pixels to either side: width 231 puts
    // No at 81, Yes at 8 and Cancel at 154, leaving 8-pixel margins on both sides.
    if (three) {
        // Set here so that cancelRole picks Cancel with three buttons and No with two; the
        // one-button branch leaves it unchanged.
        m_noIsCancel = false;
        NoButton->move((width - NoButton->width()) / 2, top);
        YesButton->move(NoButton->x() - 4 - YesButton->width(), top);
        CancelButton->move(NoButton->x() + NoButton->width() + 4, top);
        NoButton->show();
        CancelButton->show();
    } else if (two) {
        m_noIsCancel = true;
        YesButton->move(centre - 4 - YesButton->width(), top);
        NoButton->move(centre + 4, top);
        NoButton->show();
        CancelButton->hide();
    } else {
        YesButton->move((width - YesButton->width()) / 2, top);
        NoButton->hide();
        CancelButton->hide();
    }
}

QPushButton* TAskUserDialog::cancelRole() const
{
    QPushButton* b = m_noIsCancel ? NoButton : CancelButton;
    // A hidden button is never returned, so with one button the answer is null whichever way
    // m_noIsCancel points.
    return b->isVisibleTo(this) ? b : nullptr;
}

void TAskUserDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape presses the cancel-role button; with one button it does
        // nothing (the close box still closes the dialog).
        if (QPushButton* b = cancelRole())
            b->click();
        // Accepting the event keeps QDialog's own Escape handling, which would call reject and
        // answer mrCancel, from running.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAskUserDialog::reject()
{
    // The close box.
    done(mrCancel);
}

int AskUser(const std::string& caption, const std::string& prompt, const std::string& yesCaption,
    const std::string& noCaption, const std::string& cancelCaption)
{
    if (isHeadless() || !widgetsAvailable()) {
        const std::string line = caption + ": " + prompt + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        return TAskUserDialog::mrYes;
    }
    try {
        TAskUserDialog dialog(QApplication::activeWindow());
        dialog.Arrange(caption, prompt, yesCaption, noCaption, cancelCaption);
        // Created after Arrange, so a failure while laying out never changes the cursor; its
        // destructor restores the cursor whether exec returns or throws.
        NormalCursor cursor;
        return dialog.exec();
    } catch (const std::exception& e) {
        ReportException(e);
        return TAskUserDialog::mrNo;
    }
}

bool AskYesNo(const std::string& prompt)
{
    // Only mrYes counts: Escape presses No here and the close box answers mrCancel, so both read
    // as false.
    return AskUser("Ombrexa", prompt, LoadStr(sidYes), LoadStr(sidNo)) == TAskUserDialog::mrYes;
}

void ShowAlert(const std::string& prompt)
{
    AskUser("Ombrexa", prompt, LoadStr(sidOK));
}

} // namespace omx::plugin
