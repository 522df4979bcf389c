#pragma once

// Drawing a prepared page for the preview. At small scales, where text is
// only a few pixels high and no glyph can be read, each line of a text
// object is drawn as a bar of the text's colour, as wide as the line, about
// as dark as the glyphs would be at that size: it looks the same there and
// costs a fraction of laying out and drawing the glyphs. Everything else
// draws as TfrEMFPages::Draw draws it.

class QPainter;

namespace omx::gui
{
class Canvas;
} // namespace omx::gui

namespace omx::report
{
class TfrEMFPages;
class TfrMemoView;
struct ViewContext;
struct TRect;
} // namespace omx::report

namespace omx::preview
{

// Text whose pixel height at this scale is below this is sketched.
constexpr double kSketchTextPixels = 4.0;

// True when text of `pointSize` drawn at `scale` pixels per page unit is
// sketched.
bool SketchesText(int pointSize, double scale);

// Draws page `index` of `pages` into `rect` of `canvas`, which paints with
// `painter`; like TfrEMFPages::Draw (on screen, no background), a page
// that is not Visible drops its rebuilt objects instead.
void DrawPreviewPage(report::TfrEMFPages& pages, int index, gui::Canvas& canvas, QPainter& painter,
    const report::TRect& rect);

// The sketch of one text object whose ScaleX/ScaleY/OffsetX/OffsetY are set.
void SketchTextObject(report::TfrMemoView& view, gui::Canvas& canvas, QPainter& painter,
    report::ViewContext& context);

} // namespace omx::preview
