#pragma once

// The colour palette popup: the palette picture, the red, green and blue
// sliders, the colour swatch and the custom-colour dialog.

#include "designer/widgets/pop_up_palette.h"

#include "base/color.h"

#include <QImage>

#include <vector>

class QLabel;

namespace omx::designer
{

class TTessaryColorBox;
class TTessaryPaintBox;
class TTessarySlider;

class TColorPalette : public TPopUpPalette
{
public:
    explicit TColorPalette(QWidget* parent = nullptr);
    Color CurrentColor = clWhite;
    // The palette picture's colour at a point.
    static Color paletteColorAt(int x, int y, int width, int height);
    TTessaryColorBox* colorBox() const { return m_box; }
    TTessarySlider* slider(int channel) const { return m_sliders[channel]; }
    TTessaryPaintBox* paletteBox() const { return m_palette; }
    void refresh();
    // The custom colours of the colour dialog, kept in the settings store.
    static std::vector<Color> loadCustomColors();
    static void saveCustomColors(const std::vector<Color>& colors);

protected:
    // The palette picture shows the designer's dropper cursor (screen
    // cursor 5), taken from the cursor table when the palette shows.
    void showEvent(QShowEvent* event) override;

private:
    void pick(int x, int y);
    void custom();
    TTessaryPaintBox* m_palette;
    TTessaryColorBox* m_box;
    TTessarySlider* m_sliders[3];
    QLabel* m_labels[3];
    bool m_tracking = false;
    bool m_updating = false;
    QImage m_picture;
};

} // namespace omx::designer
