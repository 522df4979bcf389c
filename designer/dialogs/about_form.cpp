/*
 * Builds the about box. A picture painted in code stands on the left, and beside it are the title,
 * the version line, the maker's name, a mail link, a web link and an OK button. ShowAbout builds
 * the form on the stack and runs it with RunDialog.
 */
#include "designer/dialogs/about_form.h"

#include "designer/dialogs/dialog_services.h"
#include "gui/hyperlink_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace omx::designer
{
namespace
{

constexpr const char* kMakerMail = "support@varnel.example";
constexpr const char* kMakerWeb = "https://www.varnel.example/";

// The program's picture: a page with bands and a pencil stroke.
QPixmap programPicture()
{
    QPixmap pixmap(64, 64);
    // The pixmap starts transparent, so only the painted page and stroke cover what lies behind
    // the label.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(10, 4, 40, 54), Qt::white);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(QRect(10, 4, 40, 54));
    p.fillRect(QRect(14, 9, 32, 7), QColor(180, 200, 230));
    // Grey rows at y = 21, 27, 33, 39 and 45 stand for lines of text below the blue header bar at
    // y = 9.
    for (int y = 21; y < 50; y += 6)
        p.fillRect(QRect(14, y, y % 12 ? 28 : 20, 2), QColor(120, 120, 120));
    // A 4-pixel round-capped orange line across the page's lower right stands for the pencil.
    p.setPen(QPen(QColor(200, 120, 20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(36, 56, 58, 30);
    return pixmap;
}

} // namespace

TfrAboutForm::TfrAboutForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About Dedodi Doderizu"));
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(programPicture());
    picture->setAlignment(Qt::AlignTop);
    layout->addWidget(picture);
    auto* text = new QVBoxLayout;
    auto* title = new QLabel("Layvane", this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    text->addWidget(title);
    VersionLabel = new QLabel(tr("Version:"), this);
    VersionLabel->setObjectName("Version");
    // The version is appended after a space to the translated caption, giving "Version: 1.6a" with
    // the kDesignerVersion shown in the header.
    VersionLabel->setText(VersionLabel->text() + " " + kDesignerVersion);
    text->addWidget(VersionLabel);
    text->addWidget(new QLabel(tr("Varnel"), this));
    auto* links = new QGridLayout;
    links->addWidget(new QLabel(tr("E-Mail:"), this), 0, 0);
    auto* mail = new gui::TTessaryURL(this);
    mail->setObjectName("Mail");
    mail->setCaption(kMakerMail);
    // The mail link opens "mailto:" followed by the label's text.
    mail->setURL(std::string("mailto:") + kMakerMail);
    links->addWidget(mail, 0, 1);
    links->addWidget(new QLabel(tr("Web Site:"), this), 1, 0);
    auto* web = new gui::TTessaryURL(this);
    web->setObjectName("Web");
    web->setCaption(kMakerWeb);
    // Unlike the mail link, the web link opens exactly the text it shows.
    web->setURL(kMakerWeb);
    links->addWidget(web, 1, 1);
    text->addLayout(links);
    text->addStretch(1);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    // OK accepts the dialog, and it is also the default button, so Enter closes the box too.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(ok);
    text->addLayout(okRow);
    layout->addLayout(text, 1);
    // With a fixed size constraint, the dialog cannot be resized and always takes the size its
    // layout asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAbout(QWidget* parent)
{
    TfrAboutForm form(parent);
    // The form lives on the stack, so it is destroyed as soon as RunDialog returns.
    RunDialog(form);
}

} // namespace omx::designer
