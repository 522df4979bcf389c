/*
 * Page Properties dialog (TfrPgoptForm), the unit conversions it needs, and EditPageProperties,
 * which moves a TfrPage's paper, orientation, margins, columns and background through the dialog.
 * EditPageProperties fills the form, calls SetUnit and UpdateControls, notes the text each box
 * showed, runs the dialog, and on OK writes back only what differs from that text. Stored lengths
 * stay exact when the author leaves a box alone. The background is edited as a separate copy in
 * the form (Picture, BackgroundMode, BackgroundChanged) and reaches the page only when
 * BackgroundChanged is set.
 */
#include "designer/dialogs/pgopt_form.h"

#include "base/rounding.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/dialog_utils.h"
#include "designer/dialogs/page_bknd_form.h"
#include "designer/widgets/ask_user_dialog.h"
#include "designer/widgets/error_display.h"
#include "gui/guard.h"
#include "gui/spin_edit.h"
#include "imaging/image_view.h"
#include "report/model.h"
#include "report/printer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace omx::designer
{
namespace
{

// Page units are points. The same 72 is passed as the resolution to the report conversions, so
// points count there as pixels at 72 per inch.
constexpr double kPageUnitsPerInch = 72;

// A missing or non-positive resolution falls back to 72, so the pixel unit then equals points and
// MarginFromUnits never divides by zero.
int safeDpi(int dpi)
{
    return dpi > 0 ? dpi : 72;
}

// A sheet with a letter on it, upright or on its side.
QPixmap orientationPixmap(bool landscape)
{
    // The sheet is centred in the 48x48 picture that OrientationPicture is fixed to; a landscape
    // 44x32 sheet sits 2 pixels from the left and 8 from the top.
    const QSize size = landscape ? QSize(44, 32) : QSize(32, 44);
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRect sheet(
        (48 - size.width()) / 2, (48 - size.height()) / 2, size.width(), size.height());
    p.fillRect(sheet, Qt::white);
    p.setPen(QColor(96, 96, 96));
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 128));
    p.drawText(sheet, Qt::AlignCenter, "A");
    return pixmap;
}

// Every length box is 80 pixels wide and limited to 0-100000 in the ruler unit; SetUnit later sets
// its decimals and step.
gui::TTessaryRealEdit* lengthBox(QWidget* parent, const char* name)
{
    auto* box = new gui::TTessaryRealEdit(parent);
    box->setObjectName(name);
    box->setFixedWidth(80);
    box->MinValue = 0;
    box->MaxValue = 100000;
    return box;
}

// Each char goes through unsigned char because std::tolower on a negative char value is undefined.
std::string lowerCased(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Unit 0 is the printer's pixels: points scaled by dpi and rounded, so 36 points at 300 dpi give
// 36/72*300 = 150. Other units go through the report conversion at 72 per inch.
double MarginToUnits(int points, int unit, int dpi)
{
    if (unit == 0)
        return double(Round(points / kPageUnitsPerInch * safeDpi(dpi)));
    return report::PixelsToUnits(points, kPageUnitsPerInch, unit);
}

// Inverse of MarginToUnits; at 300 dpi, 150 pixels give 150/300*72 = 36 points.
int MarginFromUnits(double value, int unit, int dpi)
{
    if (unit == 0)
        return int(Round(value / safeDpi(dpi) * kPageUnitsPerInch));
    return report::UnitsToPixels(kPageUnitsPerInch, unit, value);
}

// Tenths of a millimetre go to points first (254 tenths per inch), then to the unit; 2100 tenths
// give 2100/254*72 = 595.3, rounded to 595 points.
double PaperToUnits(int tenths, int unit)
{
    return report::PixelsToUnits(
        int(Round(tenths / 254.0 * kPageUnitsPerInch)), kPageUnitsPerInch, unit);
}

// Both steps round, so a round trip can drift: 595 points give 595/72*254 = 2099.03, so 2099
// tenths, not the 2100 first shown. This is why EditPageProperties keeps the stored size when a
// box is unchanged.
int PaperFromUnits(double value, int unit)
{
    const int p = report::UnitsToPixels(kPageUnitsPerInch, unit, value);
    return int(Round(p / kPageUnitsPerInch * 254));
}

// With no report or page list the answer is false.
bool IsSubReportTarget(const report::TfrPage& page)
{
    const report::TfrReport* r = page.Report;
    if (!r || !r->Pages)
        return false;
    // The page is found in its report by address, not by equality; the index it gets is what
    // sub-report objects store in SubPage.
    int index = -1;
    for (int i = 0; i < r->Pages->Count(); ++i) {
        if (&r->Pages->GetPage(i) == &page)
            index = i;
    }
    for (int i = 0; i < r->Pages->Count(); ++i) {
        for (const auto& object : r->Pages->GetPage(i).Objects) {
            if (object->Type() == report::gtSubReport
                && static_cast<const report::TfrSubReportView&>(*object).SubPage == index)
                return true;
        }
    }
    return false;
}

// Builds the layout only. The caller fills the values, then calls SetUnit and UpdateControls
// again.
TfrPgoptForm::TfrPgoptForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Page Properties"));
    auto* layout = new QVBoxLayout(this);

    auto* paper = new QGroupBox(tr("Paper Size:"), this);
    auto* paperGrid = new QGridLayout(paper);
    StandardSize = new QRadioButton(tr("&Standard Sizes:"), paper);
    StandardSize->setObjectName("StandardSize");
    StandardSize->setChecked(true);
    PaperList = new QComboBox(paper);
    PaperList->setObjectName("Paper");
    PaperList->setMaxVisibleItems(16);
    CustomSize = new QRadioButton(tr("&Custom Size:"), paper);
    CustomSize->setObjectName("CustomSize");
    WidthLabel = new QLabel(tr("&Width:"), paper);
    WidthBox = lengthBox(paper, "Width");
    WidthLabel->setBuddy(WidthBox);
    HeightLabel = new QLabel(tr("He&ight:"), paper);
    HeightBox = lengthBox(paper, "Height");
    HeightLabel->setBuddy(HeightBox);
    SizeUnit = new QLabel(paper);
    paperGrid->addWidget(StandardSize, 0, 0);
    paperGrid->addWidget(PaperList, 0, 1, 1, 5);
    paperGrid->addWidget(CustomSize, 1, 0);
    paperGrid->addWidget(WidthLabel, 1, 1);
    paperGrid->addWidget(WidthBox, 1, 2);
    paperGrid->addWidget(HeightLabel, 1, 3);
    paperGrid->addWidget(HeightBox, 1, 4);
    paperGrid->addWidget(SizeUnit, 1, 5);
    paperGrid->setColumnStretch(5, 1);
    layout->addWidget(paper);

    auto* middle = new QHBoxLayout;
    auto* orientation = new QGroupBox(tr("Orientation:"), this);
    auto* orientationLayout = new QHBoxLayout(orientation);
    auto* orientationChoices = new QVBoxLayout;
    Portrait = new QRadioButton(tr("&Portrait"), orientation);
    Portrait->setObjectName("Portrait");
    Landscape = new QRadioButton(tr("&Landscape"), orientation);
    Landscape->setObjectName("Landscape");
    orientationChoices->addWidget(Portrait);
    orientationChoices->addWidget(Landscape);
    orientationChoices->addStretch(1);
    OrientationPicture = new QLabel(orientation);
    OrientationPicture->setFixedSize(48, 48);
    orientationLayout->addLayout(orientationChoices);
    orientationLayout->addWidget(OrientationPicture);
    middle->addWidget(orientation);

    MarginSection = new QGroupBox(tr("Margins:"), this);
    auto* marginGrid = new QGridLayout(MarginSection);
    DefaultMargins = new QRadioButton(tr("Printer &Default"), MarginSection);
    DefaultMargins->setObjectName("DefaultMargins");
    DefaultMargins->setChecked(true);
    CustomMargins = new QRadioButton(tr("C&ustom Margin:"), MarginSection);
    CustomMargins->setObjectName("CustomMargins");
    marginGrid->addWidget(DefaultMargins, 0, 0, 1, 4);
    marginGrid->addWidget(CustomMargins, 1, 0, 1, 4);
    const char* captions[4] = { "L&eft:", "&Top:", "&Right:", "&Bottom:" };
    const char* names[4] = { "Left", "Top", "Right", "Bottom" };
    // Margins go in two rows of label and box pairs: left (2,0), top (2,2), right (3,0), bottom
    // (3,2).
    for (int i = 0; i < 4; ++i) {
        MarginLabels[i] = new QLabel(tr(captions[i]), MarginSection);
        MarginBoxes[i] = lengthBox(MarginSection, names[i]);
        // 0.5 is only the starting text; EditPageProperties overwrites each margin box.
        MarginBoxes[i]->SetValue(0.5);
        MarginLabels[i]->setBuddy(MarginBoxes[i]);
        marginGrid->addWidget(MarginLabels[i], 2 + i / 2, (i % 2) * 2);
        marginGrid->addWidget(MarginBoxes[i], 2 + i / 2, (i % 2) * 2 + 1);
    }
    middle->addWidget(MarginSection, 1);
    layout->addLayout(middle);

    auto* columns = new QGroupBox(tr("Columns:"), this);
    auto* columnGrid = new QGridLayout(columns);
    auto* columnLabel = new QLabel(tr("C&olumns:"), columns);
    ColumnBox = new gui::TTessarySpinEdit(columns);
    ColumnBox->setObjectName("Columns");
    ColumnBox->MinValue = 1;
    ColumnBox->MaxValue = 10;
    ColumnBox->SetValue(1);
    ColumnBox->setFixedWidth(60);
    columnLabel->setBuddy(ColumnBox);
    auto* gutterLabel = new QLabel(tr("&Gutter (space between columns):"), columns);
    GutterBox = lengthBox(columns, "Gutter");
    gutterLabel->setBuddy(GutterBox);
    GutterUnit = new QLabel(columns);
    columnGrid->addWidget(columnLabel, 0, 0);
    columnGrid->addWidget(ColumnBox, 0, 1);
    columnGrid->addWidget(gutterLabel, 0, 2);
    columnGrid->addWidget(GutterBox, 0, 3);
    columnGrid->addWidget(GutterUnit, 0, 4);
    columnGrid->setColumnStretch(4, 1);
    layout->addWidget(columns);

    // The Page Background button goes at index 0 of the dialog's button row, to the left of the
    // standard buttons.
    const DialogButtons buttons = MakeDialogButtons(*this, "ThePageMenu.html#PageProperties");
    BackgroundButton = new QPushButton(tr("Page Background..."), this);
    BackgroundButton->setObjectName("Background");
    buttons.layout->insertWidget(0, BackgroundButton);
    layout->addLayout(buttons.layout);

    // Every radio button reruns UpdateControls. Switching a pair emits toggled from both buttons,
    // so it runs twice; it is idempotent.
    for (QRadioButton* r :
        { StandardSize, CustomSize, Portrait, Landscape, DefaultMargins, CustomMargins })
        connect(r, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(BackgroundButton, &QPushButton::clicked, this,
        [this] { gui::guarded([this] { EditBackground(); }); });
    // Portrait is checked first so the picture starts upright. Unit 2 is only a default until the
    // caller's SetUnit.
    Portrait->setChecked(true);
    SetUnit(2);
    UpdateControls();
}

TfrPgoptForm::~TfrPgoptForm() = default;

void TfrPgoptForm::SetUnit(int unit)
{
    const std::string name = "(" + lowerCased(UnitName(unit)) + ")";
    MarginSection->setTitle(tr("Margins:") + " " + QString::fromStdString(name));
    SizeUnit->setText(QString::fromStdString(name));
    GutterUnit->setText(QString::fromStdString(name));
    for (gui::TTessaryRealEdit* box :
        { MarginBoxes[0], MarginBoxes[1], MarginBoxes[2], MarginBoxes[3], GutterBox }) {
        // Unit 0 (pixels) shows whole numbers stepping by 1; every other unit shows two decimals
        // stepping by 0.01. The paper size boxes are not part of this loop.
        box->Decimals = unit == 0 ? 0 : 2;
        box->Increment = unit == 0 ? 1 : 0.01;
    }
}

void TfrPgoptForm::UpdateControls()
{
    // The picture is redrawn on each call, so it follows the orientation buttons.
    OrientationPicture->setPixmap(orientationPixmap(Landscape->isChecked()));
    const bool custom = CustomSize->isChecked();
    PaperList->setEnabled(!custom);
    EnableControls({ WidthLabel, WidthBox, HeightLabel, HeightBox, SizeUnit }, custom);
    const bool margins = CustomMargins->isChecked();
    // The margin boxes are enabled only for Custom Margin; the paper list and the custom size
    // boxes exclude each other.
    for (int i = 0; i < 4; ++i)
        EnableControls({ MarginLabels[i], MarginBoxes[i] }, margins);
}

void TfrPgoptForm::EditBackground()
{
    // The background dialog edits a copy, so Cancel there leaves Picture untouched.
    std::unique_ptr<imaging::TTQImageView> picture;
    if (Picture) {
        picture = std::make_unique<imaging::TTQImageView>();
        picture->Assign(*Picture);
    }
    int mode = BackgroundMode;
    bool loaded = false;
    if (!ShowPageBackground(picture, mode, this, &loaded))
        return;
    const bool hadPicture = Picture != nullptr;
    // Changed means: a picture added or removed, a new file loaded, or a new mode. Once set,
    // BackgroundChanged stays true for the life of the form.
    if (hadPicture != (picture != nullptr) || (picture && loaded) || mode != BackgroundMode)
        BackgroundChanged = true;
    Picture = std::move(picture);
    BackgroundMode = mode;
}

bool EditPageProperties(report::TfrPage& page, int unit, QWidget* parent)
{
    try {
        TfrPgoptForm form(parent);
        form.SetUnit(unit);
        // The page's printer X resolution converts margins in the pixel unit.
        const int dpi = page.PrnInfo.ResX;
        (page.Orientation == report::poLandscape ? form.Landscape : form.Portrait)
            ->setChecked(true);
        report::TfrPrinter& printer = report::ReportPrinter();
        for (const std::string& name : printer.PaperNames)
            form.PaperList->addItem(QString::fromStdString(name));
        const int paperIndex = printer.PaperIndexById(page.PaperSize);
        // A paper id the printer does not list selects the first entry.
        form.PaperList->setCurrentIndex(paperIndex >= 0 ? paperIndex : 0);
        // A standard paper shows its size too (greyed), where a custom size
        // chosen next starts from.
        const bool sideways = page.Orientation == report::poLandscape;
        // For a landscape page the stored width and height are swapped into the boxes, so the
        // boxes show the sheet as it lies.
        form.WidthBox->SetValue(PaperToUnits(sideways ? page.PaperHeight : page.PaperWidth, unit));
        form.HeightBox->SetValue(PaperToUnits(sideways ? page.PaperWidth : page.PaperHeight, unit));
        if (page.PaperSize == report::PaperCustom)
            form.CustomSize->setChecked(true);
        // Any nonzero UseMargins counts as custom margins.
        if (page.UseMargins != 0)
            form.CustomMargins->setChecked(true);
        for (int i = 0; i < 4; ++i)
            form.MarginBoxes[i]->SetValue(MarginToUnits(page.Margins[i], unit, dpi));
        form.ColumnBox->SetValue(page.ColumnCount);
        form.GutterBox->SetValue(MarginToUnits(page.ColumnGap, unit, dpi));
        // The page a sub-report prints gets no background: the button is hidden and Picture stays
        // null, so BackgroundChanged cannot be set.
        if (IsSubReportTarget(page)) {
            form.BackgroundButton->hide();
        } else if (page.Background) {
            form.Picture = std::make_unique<imaging::TTQImageView>();
            form.Picture->Assign(*page.Background);
        }
        form.BackgroundMode = page.BackgroundMode;
        form.UpdateControls();

        // What the dialog showed, to tell what the author changed.
        const bool landscape = form.Landscape->isChecked(), custom = form.CustomSize->isChecked(),
                   customMargins = form.CustomMargins->isChecked();
        const int paperShown = form.PaperList->currentIndex();
        // Box text, not value, is kept, because the comparisons after OK decide by text whether
        // the author changed a box.
        const QString widthShown = form.WidthBox->text(), heightShown = form.HeightBox->text();
        QString marginsShown[4];
        for (int i = 0; i < 4; ++i)
            marginsShown[i] = form.MarginBoxes[i]->text();
        const QString columnsShown = form.ColumnBox->text(), gutterShown = form.GutterBox->text();

        // On Cancel nothing on the page has been touched yet.
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        const int orientation
            = form.Landscape->isChecked() ? report::poLandscape : report::poPortrait;
        // The paper counts as changed when the orientation or the standard/custom choice differs,
        // or, within the current choice, the custom size texts or the list selection differ.
        const bool paperChanged = form.Landscape->isChecked() != landscape
            || form.CustomSize->isChecked() != custom
            || (form.CustomSize->isChecked()
                    ? form.WidthBox->text() != widthShown || form.HeightBox->text() != heightShown
                    : form.PaperList->currentIndex() != paperShown);
        // Margins and gutter: a box left as shown keeps the stored length.
        auto length = [&](gui::TTessaryRealEdit* box, const QString& shown, int stored) {
            // An unchanged box keeps the stored length exactly. At 30 dpi in pixels, 37 points
            // show as 15, which would convert back to 36.
            return box->text() == shown ? stored
                                        : MarginFromUnits(box->ClampValue(box->Value()), unit, dpi);
        };
        if (form.CustomMargins->isChecked()) {
            // UseMargins becomes -1 only on the switch to custom; a page already on custom keeps
            // its nonzero value.
            if (!customMargins)
                page.UseMargins = -1;
            for (int i = 0; i < 4; ++i)
                page.Margins[i] = length(form.MarginBoxes[i], marginsShown[i], page.Margins[i]);
        } else if (customMargins) {
            // Switching to printer default also zeroes the four stored margins.
            page.UseMargins = 0;
            page.Margins = { 0, 0, 0, 0 };
        }
        // The column count is written only when its text changed, clamped to 1-10.
        if (form.ColumnBox->text() != columnsShown)
            page.ColumnCount = form.ColumnBox->ClampValue(form.ColumnBox->Value());
        page.ColumnGap = length(form.GutterBox, gutterShown, page.ColumnGap);
        if (form.BackgroundChanged) {
            if (form.Picture)
                page.SetBackground(*form.Picture);
            else
                page.ClearBackground();
            page.BackgroundMode = std::uint8_t(form.BackgroundMode);
        }
        if (paperChanged) {
            // A standard paper is passed with width and height 0; an index outside PaperSizes
            // leaves paper id 0 too.
            int paperId = 0, width = 0, height = 0;
            if (form.CustomSize->isChecked()) {
                paperId = report::PaperCustom;
                // A box left as shown keeps the page's size (the unit may
                // not hold it exactly).
                width = form.WidthBox->text() == widthShown
                    ? (sideways ? page.PaperHeight : page.PaperWidth)
                    : PaperFromUnits(form.WidthBox->ClampValue(form.WidthBox->Value()), unit);
                height = form.HeightBox->text() == heightShown
                    ? (sideways ? page.PaperWidth : page.PaperHeight)
                    : PaperFromUnits(form.HeightBox->ClampValue(form.HeightBox->Value()), unit);
            } else if (form.PaperList->currentIndex() >= 0
                && form.PaperList->currentIndex() < int(printer.PaperSizes.size())) {
                // PaperSizes is indexed by the list position, so it must stay parallel to the
                // PaperNames that filled the list.
                paperId = printer.PaperSizes[std::size_t(form.PaperList->currentIndex())];
            }
            // Orientation changes only through ChangePaper, so it is applied only when
            // paperChanged is true.
            page.ChangePaper(paperId, width, height, orientation);
            // The printer reports a landscape sheet as it lies, turned: it
            // is compared upright, as it was asked for.
            const bool turned = page.Orientation == report::poLandscape;
            const int takenWidth = turned ? page.PaperHeight : page.PaperWidth;
            const int takenHeight = turned ? page.PaperWidth : page.PaperHeight;
            // Only a custom size is checked. A printer that did not take exactly the requested
            // size triggers the message, but the page keeps what the printer gave.
            if (form.CustomSize->isChecked() && (takenWidth != width || takenHeight != height))
                ShowReportMessage("Specified paper size is too small for selected printer.");
        }
        return true;
    } catch (const std::exception& e) {
        // Any std::exception ends the edit with an error display and false. Fields written before
        // the throw stay written.
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
