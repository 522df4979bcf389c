#pragma once

// Page Properties: paper, orientation, margins and columns of a design
// page, lengths in the designer's ruler unit; its Page Background button
// opens the page background dialog (page_bknd_form).

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace omx::gui
{
class TTessaryRealEdit;
class TTessarySpinEdit;
} // namespace omx::gui

namespace omx::imaging
{
class TTQImageView;
} // namespace omx::imaging

namespace omx::report
{
class TfrPage;
} // namespace omx::report

namespace omx::designer
{

// Lengths of the dialog: margins and gutter in page units (points) to the
// ruler unit and back (pixels: the printer's dots at `dpi`), and paper
// sizes in tenths of a millimetre to the ruler unit and back.
double MarginToUnits(int points, int unit, int dpi);
int MarginFromUnits(double value, int unit, int dpi);
double PaperToUnits(int tenths, int unit);
int PaperFromUnits(double value, int unit);

// Whether `page` is the page a sub-report object of its report prints.
bool IsSubReportTarget(const report::TfrPage& page);

class TfrPgoptForm : public QDialog
{
public:
    explicit TfrPgoptForm(QWidget* parent = nullptr);
    ~TfrPgoptForm() override;

    // Unit names in the captions; decimals and steps of the length boxes.
    void SetUnit(int unit);
    // What the radio buttons enable, and the orientation picture.
    void UpdateControls();
    void EditBackground();

    std::unique_ptr<imaging::TTQImageView> Picture; // null: no background
    int BackgroundMode = 1;
    bool BackgroundChanged = false;

    QRadioButton* StandardSize;
    QComboBox* PaperList;
    QRadioButton* CustomSize;
    QLabel* WidthLabel;
    gui::TTessaryRealEdit* WidthBox;
    QLabel* HeightLabel;
    gui::TTessaryRealEdit* HeightBox;
    QLabel* SizeUnit;
    QRadioButton* Portrait;
    QRadioButton* Landscape;
    QLabel* OrientationPicture;
    QGroupBox* MarginSection;
    QRadioButton* DefaultMargins;
    QRadioButton* CustomMargins;
    QLabel* MarginLabels[4];
    gui::TTessaryRealEdit* MarginBoxes[4]; // left, top, right, bottom
    gui::TTessarySpinEdit* ColumnBox;
    gui::TTessaryRealEdit* GutterBox;
    QLabel* GutterUnit;
    QPushButton* BackgroundButton;
};

// The Page Properties edit of `page` with lengths in ruler unit `unit`;
// true on OK. What the author did not change stays as it was; the paper is
// applied again only when it or the orientation changed.
bool EditPageProperties(report::TfrPage& page, int unit, QWidget* parent = nullptr);

} // namespace omx::designer
