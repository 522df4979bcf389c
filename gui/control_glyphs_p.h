#pragma once

// The small pictures the panels show, drawn once per process: the warning
// glyph of the header panel, the information glyph of the help box and the
// help box's close cross (a strip of four 11 x 11 cells: up, disabled, down,
// hover; olive is transparent).

#include <QImage>

namespace omx::gui::detail
{

const QImage& headPanelErrorGlyph();
const QImage& helpBoxGlyph();
const QImage& helpBoxCloseGlyphs();

} // namespace omx::gui::detail
