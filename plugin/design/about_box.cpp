/*
 * Builds the about dialog from fixed-geometry child widgets and shows it modally, or writes a
 * one-line caption and version to standard error when no widgets can be shown. The constructor
 * lays out the logo, the labels, two link widgets and the OK button at absolute positions on a 281
 * by 319 dialog. It then calls FormCreate, which extends texts the widgets already hold: the
 * title, the version label, the data access version and the mail link. FormCreate therefore has to
 * run after those widgets exist and hold their first texts.
 */
#include "plugin/design/about_box.h"

#include "db/data_access_version.h"
#include "gui/canvas.h"
#include "gui/headless.h"
#include "gui/hyperlink_label.h"
#include "plugin/core/ui.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include <cstdio>

using namespace omx::gui;

namespace omx::plugin
{
namespace
{

// The build's texts of the maker.
constexpr const char* kProductName = "Ombrexa";
constexpr const char* kVersion = "1.6a";
constexpr const char* kMakerAddress = "Varnel Corp.\n1 Harbour Street\nPort Varnel, VA 00000";
constexpr const char* kMakerPhone = "Tel. +1 555 0100";
constexpr const char* kMakerMail = "support@varnel.example";
constexpr const char* kMakerWeb = "www.varnel.example";
constexpr const char* kRights = "\u00A9 Varnel Corp. All rights reserved.";
// The trademark sign after the product name in the caption.
constexpr const char* kTrademark = "\u2122";

// Every dialog text uses the family that SubstituteFontName returns for Arial. Bold stays off
// unless asked for.
QFont dialogFont(int points, bool bold = false)
{
    QFont f(QString::fromStdString(SubstituteFontName("Arial")), points);
    f.setBold(bold);
    return f;
}

// The product logo: the name on a band of the maker's blue.
QPixmap productLogo(QSize size)
{
    // The new pixmap's contents are undefined until painted. The gradient fill over logo.rect()
    // covers every pixel before any text is drawn.
    QPixmap logo(size);
    QPainter p(&logo);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, QColor(0x1F, 0x3F, 0x7A));
    band.setColorAt(1, QColor(0x4A, 0x7D, 0xC4));
    p.fillRect(logo.rect(), band);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(dialogFont(26, true));
    // The name fills y 14 to 64 and the subtitle y 64 to 84. Both are centred across the full
    // width of the 96-pixel-high logo label.
    p.drawText(QRect(0, 14, size.width(), 50), Qt::AlignCenter, QString::fromUtf8(kProductName));
    p.setFont(dialogFont(9));
    p.drawText(QRect(0, 64, size.width(), 20), Qt::AlignCenter,
        QStringLiteral("Database plug-in for Tessary"));
    return logo;
}

QLabel* textLabel(QWidget* parent, const QString& text, QRect box)
{
    auto* l = new QLabel(text, parent);
    // Plain text format keeps characters such as < or & in these texts from being read as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(box);
    return l;
}

} // namespace

TAboutBoxForm::TAboutBoxForm(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About"));
    setFont(dialogFont(8));
    // The fixed size matches the absolute boxes below: the widest run from x 16 to 265, which
    // leaves 16 pixels on each side of the 281-wide dialog.
    setFixedSize(281, 319);
    Logo = new QLabel(this);
    Logo->setGeometry(0, 0, 281, 96);
    Logo->setPixmap(productLogo(Logo->size()));
    // Version and ADOVer share one row. The caption covers x 16 to 136, and the right-aligned
    // value covers x 136 to 265.
    Version = textLabel(this, QStringLiteral("Version:"), QRect(16, 108, 120, 16));
    Version->setFont(dialogFont(8, true));
    ADOVer = textLabel(this, QStringLiteral("0.0"), QRect(136, 108, 129, 16));
    ADOVer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Address
        = textLabel(this, QString::fromUtf8(kMakerAddress) + u'\n' + QString::fromUtf8(kMakerPhone),
            QRect(16, 134, 249, 64));
    Address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    EMail = new TTessaryURL(this);
    EMail->setCaption(kMakerMail);
    EMail->setGeometry(16, 204, 249, 16);
    WebSite = new TTessaryURL(this);
    WebSite->setCaption(kMakerWeb);
    // Only the web link gets its URL here. The mail link's URL is built later in FormCreate from
    // its caption.
    WebSite->setURL(std::string("https://") + kMakerWeb);
    WebSite->setGeometry(16, 222, 249, 16);
    for (TTessaryURL* link : { EMail, WebSite })
        link->setCursor(Qt::PointingHandCursor);
    auto* rights = textLabel(this, QString::fromUtf8(kRights), QRect(16, 248, 249, 16));
    rights->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    // An x of 103 with a width of 75 centres the button, since 103 + 75 + 103 = 281.
    OKButton->setGeometry(103, 280, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

void TAboutBoxForm::FormCreate()
{
    // The product name and trademark sign are appended, after a blank, to the title set in the
    // constructor.
    setWindowTitle(
        windowTitle() + u' ' + QString::fromUtf8(kProductName) + QString::fromUtf8(kTrademark));
    Version->setText(Version->text() + u' ' + QString::fromUtf8(kVersion));
    // The version from db::DataAccessVersion replaces the constructor's initial 0.0 text.
    ADOVer->setText(QStringLiteral("MDAC v") + QString::fromStdString(db::DataAccessVersion()));
    EMail->setURL("mailto:" + EMail->caption());
}

void ShowAboutBox()
{
    // Widgets need a QApplication, so under a plain QCoreApplication or headless the same facts go
    // to standard error, flushed at once.
    if (isHeadless() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const std::string line
            = std::string("About ") + kProductName + kTrademark + ": Version " + kVersion + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        return;
    }
    // The dialog lives on the stack, and exec blocks until OK or close. With no active window the
    // dialog has no parent.
    TAboutBoxForm box(QApplication::activeWindow());
    box.exec();
}

} // namespace omx::plugin
