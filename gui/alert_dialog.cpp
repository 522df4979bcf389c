/*
 * Shows a message dialog with a 32-pixel standard icon, a plain-text prompt and up to three
 * buttons that end it with mrYes, mrNo or mrCancel. The constructor only builds the widgets at
 * fixed sizes. Arrange must then set the texts, centre icon and prompt on each other, size the
 * dialog to fit, and place and show just the buttons that have captions. Arrange also records
 * which button plays the cancel role, which cancelRole reads back.
 */
#include "gui/alert_dialog.h"

#include "gui/canvas.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace omx::gui
{

namespace
{

constexpr int kButtonWidth = 69;
constexpr int kButtonHeight = 25;

} // namespace

TAlertDialog::TAlertDialog(QWidget* parent, QStyle::StandardPixmap icon)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setFont(QFont(QString::fromStdString(SubstituteFontName("Arial")), 8));
    Image = new QLabel(this);
    Image->setGeometry(8, 8, 32, 32);
    Image->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    Prompt = new QLabel(this);
    Prompt->move(48, 8);
    Prompt->setTextFormat(Qt::PlainText);
    YesButton = new QPushButton(this);
    NoButton = new QPushButton(this);
    CancelButton = new QPushButton(this);
    // All three buttons share one fixed size, which the width and centring sums in Arrange rely
    // on.
    for (QPushButton* b : { YesButton, NoButton, CancelButton })
        b->resize(kButtonWidth, kButtonHeight);
    YesButton->setDefault(true);
    connect(YesButton, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoButton, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TAlertDialog::Arrange(const std::string& caption, const std::string& prompt,
    const std::string& first, const std::string& second, const std::string& third)
{
    setWindowTitle(QString::fromStdString(caption));
    QString text = QString::fromStdString(prompt);
    // "|", CR LF and a lone CR each break the line.
    text.replace(u'|', u'\n');
    // CR LF must become one break before lone CRs are replaced, or it would give two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    Prompt->setText(text);
    Prompt->adjustSize();

    // The shorter of prompt and picture is centred on the taller.
    if (Prompt->height() < Image->height())
        Prompt->move(Prompt->x(), Image->y() + Image->height() / 2 - Prompt->height() / 2);
    else
        Image->move(Image->x(), Prompt->y() + Prompt->height() / 2 - Image->height() / 2);

    const bool two = !second.empty();
    const bool three = two && !third.empty();
    // Three buttons need 231 pixels, two need 158 and one needs 85; the dialog is never narrower.
    const int buttonsNeed = three ? 3 * kButtonWidth + 24
        : two                     ? 2 * kButtonWidth + 20
                                  : kButtonWidth + 16;
    // With a 32-wide icon and a 200-wide prompt the width is 32 + 200 + 24 = 256; the height
    // leaves room below the taller of icon and prompt for a button row.
    const int w = std::max(buttonsNeed, Image->width() + Prompt->width() + 24);
    const int h = std::max(Image->y() + Image->height(), Prompt->y() + Prompt->height())
        + kButtonHeight + 24;
    setFixedSize(w, h);

    YesButton->setText(QString::fromStdString(first));
    NoButton->setText(QString::fromStdString(second));
    CancelButton->setText(QString::fromStdString(third));
    // The buttons sit 8 above the bottom edge, which leaves 16 between the content and the
    // buttons.
    const int top = h - kButtonHeight - 8;
    for (QPushButton* b : { YesButton, NoButton, CancelButton })
        b->move(b->x(), top);
    // With one or two buttons No takes the cancel role; with three, Cancel does.
    m_noIsCancel = !three;
    if (three) {
        // At w 231 No is centred at 81, Yes sits at 8 and Cancel at 154, each 4 pixels apart.
        NoButton->move((w - kButtonWidth) / 2, top);
        YesButton->move(NoButton->x() - 4 - kButtonWidth, top);
        CancelButton->move(NoButton->x() + kButtonWidth + 4, top);
        NoButton->show();
        CancelButton->show();
    } else if (two) {
        // At w 158 Yes sits at 6 and No at 83, 8 pixels apart about the centre.
        YesButton->move(w / 2 - 4 - kButtonWidth, top);
        NoButton->move(w / 2 + 4, top);
        NoButton->show();
        CancelButton->hide();
    } else {
        YesButton->move((w - kButtonWidth) / 2, top);
        NoButton->hide();
        CancelButton->hide();
    }
}

QPushButton* TAlertDialog::cancelRole() const
{
    QPushButton* b = m_noIsCancel ? NoButton : CancelButton;
    // With a single button, No is hidden, so there is no cancel button and this gives null.
    return b->isVisibleTo(this) ? b : nullptr;
}

void TAlertDialog::reject()
{
    // Escape ends the dialog with mrCancel instead of QDialog's Rejected, even when no Cancel
    // button is shown.
    done(mrCancel);
}

} // namespace omx::gui
