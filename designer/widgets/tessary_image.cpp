/*
 * Replaces the picture with a ":/glyphs/" resource when a low-colour resource is named and the
 * display is not high colour, and turns content scaling off for tiled images.
 */
#include "designer/widgets/tessary_image.h"

#include "gui/tessary_palette.h"

#include <QPixmap>

namespace omx::designer
{

TTessaryImage::TTessaryImage(QWidget* parent)
    : QLabel(parent)
{
}

void TTessaryImage::Loaded()
{
    if (!LoResResource.isEmpty() && !gui::IsHiColorDisplay) {
        const QPixmap lowColour(
            QStringLiteral(":/glyphs/") + LoResResource + QStringLiteral(".png"));
        // A resource that fails to load leaves the current picture in place.
        if (!lowColour.isNull())
            setPixmap(lowColour);
    }
    if (Tile)
        setScaledContents(false);
}

} // namespace omx::designer
