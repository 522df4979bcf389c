#pragma once

// Page Background: a picture behind the page, inside the margins or on the
// whole paper.

#include <QDialog>

#include <memory>

class QPushButton;
class QRadioButton;

namespace omx::imaging
{
class TTQImageView;
} // namespace omx::imaging

namespace omx::designer
{

class PicturePreview;

class TPageBkndForm : public QDialog
{
public:
    explicit TPageBkndForm(QWidget* parent = nullptr);
    ~TPageBkndForm() override;
    void Browse();

    std::unique_ptr<imaging::TTQImageView> Picture; // the picture being edited
    bool PictureLoaded = false;

    QRadioButton* NoneOption;
    QRadioButton* PictureOption;
    QPushButton* BrowseButton;
    QRadioButton* AlignMargins;
    QRadioButton* AlignPaper;
    PicturePreview* Preview;
};

// The Page Background dialog on a picture (null: none) and mode (1 inside
// the margins, 2 the whole paper); true on OK, when both are set. Cancel
// leaves both as they were. `pictureLoaded` (when given) tells whether a
// file was loaded.
bool ShowPageBackground(std::unique_ptr<imaging::TTQImageView>& picture, int& mode,
    QWidget* parent = nullptr, bool* pictureLoaded = nullptr);

} // namespace omx::designer
