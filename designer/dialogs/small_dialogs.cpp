/*
 * Builds and runs the designer window's Object Position, Preferences and about dialogs. Each Edit
 * function builds a fresh form, fills it from the caller's values and runs it with RunDialog. Only
 * on Accepted does it write the boxes back, and a std::exception thrown on the way is shown with
 * ShowDatabaseError and counts as Cancel. PositionToUnits and PositionFromUnits convert between
 * stored page units (72 per inch) and the ruler unit. EditViewPosition compares box texts with
 * what it showed, so a value the author left alone is never converted back.
 */
#include "designer/dialogs/small_dialogs.h"

#include "base/rounding.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/widgets/color_controls.h"
#include "gui/hyperlink_label.h"
#include "gui/spin_edit.h"
#include "report/model.h"
#include "report/preview/error_display.h"

#include <QCheckBox>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace omx::designer
{
namespace
{

// Stored positions are in page units at this many per inch, and both conversions below scale
// through this value.
constexpr double kPageUnitsPerInch = 72;
// The about box shows this as the caption of its mail link and also builds the link's mailto
// target from it.
constexpr const char* kMakerMail = "support@varnel.example";
constexpr const char* kMakerWeb = "https://www.varnel.example/";

// The program's picture: a page with bands and a pencil stroke.
QPixmap programPicture()
{
    // The picture is drawn in code on a 64 by 64 transparent pixmap, so the about box needs no
    // image file.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(10, 4, 40, 54), Qt::white);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(QRect(10, 4, 40, 54));
    p.fillRect(QRect(14, 9, 32, 7), QColor(180, 200, 230));
    // Draws the text rows inside the page, 6 pixels apart, at y 21, 27, 33, 39 and 45.
    for (int y = 21; y < 50; y += 6)
        p.fillRect(QRect(14, y, y % 12 ? 28 : 20, 2), QColor(120, 120, 120));
    // A thick round-capped stroke across the page's lower right corner stands for the pencil.
    p.setPen(QPen(QColor(200, 120, 20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(36, 56, 58, 30);
    return pixmap;
}

} // namespace

double PositionToUnits(int value, int unit, int dpi)
{
    // Unit 0 is the printer's pixels: page units divided by 72, times dpi, then rounded. At 300
    // dpi, 36 page units give 36 / 72 * 300 = 150. A dpi of zero or less falls back to 72, and
    // then the value comes back unchanged.
    if (unit == 0)
        return double(Round(value / kPageUnitsPerInch * (dpi > 0 ? dpi : 72)));
    // Every other unit goes to the report engine's converter, which is told there are 72 page
    // units per inch.
    return report::PixelsToUnits(value, kPageUnitsPerInch, unit);
}

int PositionFromUnits(double value, int unit, int dpi)
{
    // This is the inverse for pixels: 150 at 300 dpi gives 150 / 300 * 72 = 36 page units. The
    // same fallback to 72 holds when dpi is not above zero.
    if (unit == 0)
        return int(Round(value / (dpi > 0 ? dpi : 72) * kPageUnitsPerInch));
    return report::UnitsToPixels(kPageUnitsPerInch, unit, value);
}

// -------------------------------------------------------------- Object Position

TObjPosForm::TObjPosForm(int unit, QWidget* parent)
    : QDialog(parent)
{
    // The unit's name goes into the title, because the boxes hold values in that unit and carry no
    // unit of their own.
    setWindowTitle(tr("Object Position") + " (" + QString::fromStdString(UnitName(unit)) + ")");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* captions[4] = { "L&eft:", "&Top:", "&Width:", "&Height:" };
    const char* names[4] = { "Left", "Top", "Width", "Height" };
    for (int i = 0; i < 4; ++i) {
        Labels[i] = new QLabel(tr(captions[i]), this);
        Boxes[i] = new gui::TTessaryRealEdit(this);
        Boxes[i]->setObjectName(names[i]);
        Boxes[i]->setFixedWidth(90);
        // Pixels are whole numbers, so they get no decimals and a step of 1. Centimetres and
        // inches get two decimals and a step of 0.01.
        Boxes[i]->Decimals = unit == 0 ? 0 : 2;
        Boxes[i]->Increment = unit == 0 ? 1 : 0.01;
        // Left and Top may go down to -100000, so an object can sit left of or above the origin.
        // Width and Height start at 0.
        Boxes[i]->MinValue = i < 2 ? -100000 : 0;
        Boxes[i]->MaxValue = 100000;
        Labels[i]->setBuddy(Boxes[i]);
        // i % 2 picks the row and i / 2 the column pair, so Left and Width share the first row and
        // Top and Height the second.
        grid->addWidget(Labels[i], i % 2, (i / 2) * 2);
        grid->addWidget(Boxes[i], i % 2, (i / 2) * 2 + 1);
    }
    layout->addLayout(grid);
    const DialogButtons buttons = MakeDialogButtons(*this, {});
    buttons.help->hide();
    layout->addLayout(buttons.layout);
    // A fixed size constraint makes the dialog take its layout's size, and the author cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool EditViewPosition(report::TfrView& view, int unit, int dpi, QWidget* parent)
{
    try {
        TObjPosForm form(unit, parent);
        // Pointers to the view's four members let the same index loops read all four before the
        // dialog and write them after it.
        int* fields[4] = { &view.Left, &view.Top, &view.Width, &view.Height };
        QString shown[4];
        for (int i = 0; i < 4; ++i) {
            form.Boxes[i]->SetValue(PositionToUnits(*fields[i], unit, dpi));
            // The text each box shows is kept, so that after OK the code can tell which boxes the
            // author touched.
            shown[i] = form.Boxes[i]->text();
        }
        if (view.Type() == report::gtLine) {
            // A line object shows one size box only. A line with a nonzero Width hides Height
            // (index 3); one with zero Width hides Width (index 2).
            const int hidden = view.Width != 0 ? 3 : 2;
            form.Labels[hidden]->hide();
            form.Boxes[hidden]->hide();
        }
        if (RunDialog(form) != QDialog::Accepted)
            return false;
        bool changed = false;
        // Boxes are compared as text, not as values, because converting back is not exact. At 48
        // dpi, 1 and 2 page units both show as 1 pixel, and 1 pixel converts back to a single
        // value.
        for (int i = 0; i < 4; ++i)
            changed = changed || form.Boxes[i]->text() != shown[i];
        // OK with nothing changed still returns true, but it records no undo entry.
        if (!changed)
            return true;
        // The undo hook may be unset. When it is set, it runs once, before the first member is
        // written.
        if (DialogServices().NoteObjectsChanging)
            DialogServices().NoteObjectsChanging();
        for (int i = 0; i < 4; ++i) {
            // Only boxes whose text changed are written. Each value is clamped to its box's range
            // before it is converted to page units.
            if (form.Boxes[i]->text() != shown[i])
                *fields[i] = PositionFromUnits(
                    form.Boxes[i]->ClampValue(form.Boxes[i]->Value()), unit, dpi);
        }
        return true;
    } catch (const std::exception& e) {
        // Any std::exception raised while the dialog is built or run is shown to the author and is
        // treated as Cancel.
        preview::ShowDatabaseError(e);
        return false;
    }
}

// ------------------------------------------------------------------ Preferences

TfrDesOptionsForm::TfrDesOptionsForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* grid = new QGroupBox(tr("Grid:"), this);
    auto* gridLayout = new QVBoxLayout(grid);
    ShowGridBox = new QCheckBox(tr("Show Grid"), grid);
    ShowGridBox->setObjectName("ShowGrid");
    GridSnapBox = new QCheckBox(tr("Align to Grid"), grid);
    GridSnapBox->setObjectName("GridSnap");
    gridLayout->addWidget(ShowGridBox);
    gridLayout->addWidget(GridSnapBox);
    gridLayout->addStretch(1);
    row->addWidget(grid);
    auto* ruler = new QGroupBox(tr("Ruler:"), this);
    auto* rulerLayout = new QVBoxLayout(ruler);
    // The order of the radio buttons matches RulerFormat: index 0 is pixels, 1 centimetres and 2
    // inches.
    const char* names[3] = { "Pixels", "Centimeters", "Inches" };
    for (int i = 0; i < 3; ++i) {
        Units[i] = new QRadioButton(tr(names[i]), ruler);
        Units[i]->setObjectName(names[i]);
        rulerLayout->addWidget(Units[i]);
    }
    row->addWidget(ruler);
    layout->addLayout(row);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(tr("Partition Color:"), this));
    ColorButton = MakeColorButton(this, "PartitionColor");
    colourRow->addWidget(ColorButton);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);
    const DialogButtons buttons = MakeDialogButtons(*this, {});
    buttons.help->hide();
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool EditPreferences(DesignerPreferences& preferences, QWidget* parent)
{
    try {
        TfrDesOptionsForm form(parent);
        form.ShowGridBox->setChecked(preferences.ShowGrid);
        form.GridSnapBox->setChecked(preferences.GridSnap);
        // The stored RulerFormat is clamped so that a value outside 0 to 2 still checks a button:
        // -1 checks Pixels and 5 checks Inches.
        form.Units[std::clamp(preferences.RulerFormat, 0, 2)]->setChecked(true);
        form.ColorButton->SetFillColor(preferences.PartitionColor);
        if (RunDialog(form) != QDialog::Accepted)
            return false;
        preferences.ShowGrid = form.ShowGridBox->isChecked();
        preferences.GridSnap = form.GridSnapBox->isChecked();
        // Radio buttons with one parent are exclusive in Qt, so at most one is checked here. When
        // neither of the first two is checked, the result is 2.
        preferences.RulerFormat = form.Units[0]->isChecked() ? 0
            : form.Units[1]->isChecked()                     ? 1
                                                             : 2;
        preferences.PartitionColor = form.ColorButton->FillColor();
        return true;
    } catch (const std::exception& e) {
        preview::ShowDatabaseError(e);
        return false;
    }
}

// ------------------------------------------------------------------- about box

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
    // The label starts with the translated "Version:" caption, and kDesignerVersion is appended to
    // it after a space.
    VersionLabel = new QLabel(tr("Version:"), this);
    VersionLabel->setObjectName("Version");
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
    web->setURL(kMakerWeb);
    links->addWidget(web, 1, 1);
    text->addLayout(links);
    text->addStretch(1);
    // This is the box's only button. Being the default, it takes Enter, and accepting only closes
    // the box.
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(ok);
    text->addLayout(okRow);
    // The text column gets stretch 1, so the picture keeps its own width beside it.
    layout->addLayout(text, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAbout(QWidget* parent)
{
    // The result of RunDialog is ignored, because the about box changes nothing.
    TfrAboutForm form(parent);
    RunDialog(form);
}

} // namespace omx::designer
