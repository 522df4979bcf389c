/*
 * PicturePreview, a widget that draws a borrowed image fitted and centred on grey, plus the
 * picture-file helpers of the picture dialogs. Here the load message comes from
 * preview::ShowReportMessage and the picture folder is preview::ImageDir.
 */
#include "designer/dialogs/picture_preview.h"

#include "designer/dialogs/dialog_services.h"
#include "imaging/image_draw.h"
#include "imaging/image_view.h"
#include "report/preview/ask_user_dialog.h"
#include "report/text_utils.h"

#include <QPainter>
#include <QPushButton>

namespace omx::designer
{

PicturePreview::PicturePreview(QWidget* parent)
    : QWidget(parent)
{
    // A floor of 120x90 keeps a fitted picture visible in small layouts.
    setMinimumSize(120, 90);
}

void PicturePreview::setPicture(const imaging::TTQImageView* picture)
{
    m_picture = picture;
    update();
}

QRect PicturePreview::pictureRect() const
{
    // Null or empty pictures give an empty rectangle, which paintEvent treats as nothing to draw.
    if (!m_picture || m_picture->IsEmpty())
        return {};
    int w = m_picture->ImageWidth(), h = m_picture->ImageHeight();
    // The image size is fitted to the widget's current size, then centred; it is recomputed on
    // every call, so resizes need no extra state.
    report::FitSizeInBox(width(), height(), w, h);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void PicturePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    const QRect r = pictureRect();
    // Without a picture only the grey field is drawn.
    if (r.isEmpty())
        return;
    // Metafiles get a white backing so transparent areas do not show the grey.
    if (m_picture->IsMeta())
        p.fillRect(r, Qt::white);
    imaging::StretchDraw(*m_picture, p, r, 256, true);
}

bool LoadPictureFile(imaging::TTQImageView& picture, const std::string& fileName)
{
    imaging::TTQImageView loaded;
    loaded.LoadFromFile(fileName);
    if (loaded.BadImage() || loaded.IsEmpty()) {
        preview::ShowReportMessage("The picture \"" + fileName + "\" could not be read.");
        return false;
    }
    picture = std::move(loaded);
    return true;
}

QPushButton* MakeBrowseButton(QWidget* parent)
{
    auto* button = new QPushButton(QObject::tr("Browse..."), parent);
    button->setObjectName("Browse");
    button->setToolTip(QObject::tr("Select a File"));
    return button;
}

PicturePreview* MakePicturePreview(QWidget* parent, const imaging::TTQImageView* picture)
{
    auto* preview = new PicturePreview(parent);
    preview->setObjectName("Preview");
    preview->setPicture(picture);
    return preview;
}

Browsed BrowsePicture(QWidget* parent, const std::string& filter, imaging::TTQImageView& picture,
    PicturePreview& preview)
{
    // The chosen file's folder becomes the next starting folder, even if loading then fails.
    const std::string file
        = ChooseOpenFile(parent, QObject::tr("Open").toStdString(), preview::ImageDir, filter);
    if (file.empty())
        return Browsed::Cancelled;
    preview::ImageDir = FolderOf(file);
    const bool loaded = LoadPictureFile(picture, file);
    preview.setPicture(&picture);
    return loaded ? Browsed::Loaded : Browsed::Failed;
}

} // namespace omx::designer
