#include "report/preview/ask_user_dialog.h"

#include "base/string_table.h"
#include "base/text.h"
#include "gui/canvas.h"
#include "report/preview/error_display.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace omx
{

std::string LastTable;
std::string ImageDir;
std::string DatabaseDir;
std::string ReportDir;

namespace
{

constexpr int kButtonWidth = 69;
constexpr int kButtonHeight = 25;

} // namespace

TAskUserDialog::TAskUserDialog(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setFont(QFont(QString::fromStdString(SubstituteFontName("Arial")), 8));
    Image = new QLabel(this);
    Image->setGeometry(8, 8, 32, 32);
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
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
}

void TAskUserDialog::Arrange(const std::string& caption, const std::string& prompt,
    const std::string& first, const std::string& second, const std::string& third)
{
    setWindowTitle(QString::fromStdString(caption));
    QString text = QString::fromStdString(prompt);
    text.replace(u'|', u'\n');
    Prompt->setText(text);
    Prompt->adjustSize();

    // The shorter of prompt and picture is centred on the taller.
    if (Prompt->height() < Image->height())
        Prompt->move(Prompt->x(), Image->y() + Image->height() / 2 - Prompt->height() / 2);
    else
        Image->move(Image->x(), Prompt->y() + Prompt->height() / 2 - Image->height() / 2);

    const bool hasThird = !third.empty();
    const bool hasSecond = !second.empty();
    const int buttonsNeed = hasThird ? 3 * kButtonWidth + 24
        : hasSecond                  ? 2 * kButtonWidth + 20
                                     : kButtonWidth + 16;
    const int w = std::max(buttonsNeed, Image->width() + Prompt->width() + 24);
    const int h = std::max(Image->y() + Image->height(), Prompt->y() + Prompt->height())
        + kButtonHeight + 24;
    setFixedSize(w, h);

    YesButton->setText(QString::fromStdString(first));
    NoButton->setText(QString::fromStdString(second));
    CancelButton->setText(QString::fromStdString(third));
    const int top = h - kButtonHeight - 8;
    if (hasThird) {
        NoButton->move((w - kButtonWidth) / 2, top);
        YesButton->move(NoButton->x() - 4 - kButtonWidth, top);
        CancelButton->move(NoButton->x() + kButtonWidth + 4, top);
        m_noIsCancel = false;
        NoButton->show();
        CancelButton->show();
    } else if (hasSecond) {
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

void TAskUserDialog::reject()
{
    // The close box and Escape give the cancel result.
    done(mrCancel);
}

int AskUser(const std::string& caption, const std::string& prompt, const std::string& first,
    const std::string& second, const std::string& third)
{
    if (ReportUiHeadless()) {
        std::cerr << caption << ": " << prompt << '\n';
        return TAskUserDialog::mrYes;
    }
    try {
        TAskUserDialog dialog(QApplication::activeWindow());
        dialog.Arrange(caption, prompt, first, second, third);
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int result = dialog.exec();
        QApplication::restoreOverrideCursor();
        return result;
    } catch (const std::exception& e) {
        PlainMessageBox(e.what());
        return TAskUserDialog::mrNo;
    }
}

bool AskYesNo(const std::string& caption, const std::string& prompt)
{
    return AskUser(caption, prompt, LoadStr(1409), LoadStr(1410)) == TAskUserDialog::mrYes;
}

bool AskOkCancel(const std::string& caption, const std::string& prompt)
{
    return AskUser(caption, prompt, LoadStr(1411), LoadStr(1412)) == TAskUserDialog::mrYes;
}

int AskYesNoCancel(const std::string& caption, const std::string& prompt)
{
    return AskUser(caption, prompt, LoadStr(1409), LoadStr(1410), LoadStr(1412));
}

void ShowReportMessage(const std::string& text)
{
    AskUser("Dedodi Doderizu", text, LoadStr(1411));
}

bool IsExistingFile(const std::string& name)
{
    if (name.empty())
        return false;
    std::error_code ec;
    return std::filesystem::exists(name, ec) && !std::filesystem::is_directory(name, ec);
}

std::string BalanceBrackets(const std::string& text)
{
    std::string s = text;
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    s = s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
    if (s.front() != '[')
        s.insert(s.begin(), '[');
    if (s.back() != ']')
        s.push_back(']');
    const auto open = std::count(s.begin(), s.end(), '[');
    const auto close = std::count(s.begin(), s.end(), ']');
    if (close < open)
        s.push_back(']');
    else if (open < close)
        s.insert(s.begin(), '[');
    return s;
}

bool IsShiftDown()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

void EnableControls(const std::vector<QWidget*>& controls, bool enabled)
{
    for (QWidget* w : controls) {
        if (!w)
            continue;
        w->setEnabled(enabled);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QPalette pal = label->palette();
            const Color c = ColorToRGB(enabled ? clWindowText : clGrayText);
            pal.setColor(
                QPalette::WindowText, QColor(int(redOf(c)), int(greenOf(c)), int(blueOf(c))));
            label->setPalette(pal);
        }
    }
}

} // namespace omx
