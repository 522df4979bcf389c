/*
 * Builds the colour palette popup: a palette picture computed once, three red, green and blue
 * sliders, a swatch, and OK and Custom buttons. Clicking or dragging on the picture, or moving a
 * slider, sets CurrentColor and the swatch. refresh copies CurrentColor back into the sliders and
 * labels, and m_updating stops the slider callbacks from writing it back meanwhile. Custom hides
 * the popup while the Qt colour dialog runs, swaps the dialog's custom colours with the settings
 * store, and shows the popup again if its modal loop is still running.
 */
#include "designer/widgets/color_palette.h"

#include "base/settings_store.h"
#include "designer/widgets/designer_cursors.h"
#include "designer/widgets/slider.h"
#include "designer/widgets/tessary_color_box.h"
#include "designer/widgets/tessary_paint_box.h"
#include "gui/canvas.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"

#include <QColorDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace omx::designer
{

namespace
{

// The registry section of the colour dialog's custom colours.
const char* const kCustomColorsKey = "Software\\Varnel\\Tessary\\CustomColors";

} // namespace

Color TColorPalette::paletteColorAt(int x, int y, int width, int height)
{
    // Hues across; from white at the top through the full colour to black
    // at the bottom; the last rows a grey scale.
    const int greyRows = std::max(1, height / 10);
    // The bottom tenth, at least one row, is a grey ramp from white at x 0 to black at the right
    // edge. At 165 x 150 that is rows 135 to 149, and a width of 1 gives black.
    if (y >= height - greyRows) {
        const int v = width > 1 ? 255 - x * 255 / (width - 1) : 0;
        return rgbColor(
            static_cast<unsigned>(v), static_cast<unsigned>(v), static_cast<unsigned>(v));
    }
    const int rows = height - greyRows;
    // Hue runs from 0 to 359 across the picture: at width 165, x 164 gives 164 * 359 / 164 = 359.
    const int hue = width > 1 ? x * 359 / (width - 1) : 0;
    // Lightness falls from 255 on the first row to 0 on the last colour row. With 135 colour rows,
    // y 67 gives 255 - 67 * 255 / 134 = 128, the full hue. A single colour row uses 128, and the
    // clamp keeps points above the picture within 0..255.
    const int lightness = rows > 1 ? 255 - y * 255 / (rows - 1) : 128;
    return gui::fromQColor(QColor::fromHsl(hue, 255, std::clamp(lightness, 0, 255)));
}

TColorPalette::TColorPalette(QWidget* parent)
    : TPopUpPalette(parent)
    , m_palette(new TTessaryPaintBox(this))
    , m_box(new TTessaryColorBox(this))
{
    // Clears the frameless window flag, so this popup is not shown frameless.
    setWindowFlag(Qt::FramelessWindowHint, false);
    resize(169, 258);
    setAutoFillBackground(true);
    m_palette->setGeometry(2, 2, 165, 150);
    // The picture has the palette box's size and is filled once here. pick reads colours back from
    // these pixels, so what is shown and what is picked always match.
    m_picture = QImage(165, 150, QImage::Format_RGB32);
    for (int y = 0; y < m_picture.height(); ++y)
        for (int x = 0; x < m_picture.width(); ++x)
            m_picture.setPixelColor(x, y, gui::toQColor(paletteColorAt(x, y, 165, 150)));
    m_palette->OnPaint = [this](QPainter& p) { p.drawImage(0, 0, m_picture); };
    // A press starts tracking and a move picks only while tracking. A release picks again even
    // without a press, then loads the sliders and ends tracking.
    m_palette->OnMouseDown = [this](QMouseEvent* e) {
        m_tracking = true;
        pick(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
    };
    m_palette->OnMouseMove = [this](QMouseEvent* e) {
        if (m_tracking)
            pick(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
    };
    m_palette->OnMouseUp = [this](QMouseEvent* e) {
        pick(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
        refresh();
        m_tracking = false;
    };
    // A double click accepts the colour already picked by its press.
    m_palette->OnDblClick = [this](QMouseEvent*) { close(OK); };
    m_box->setGeometry(2, 156, 40, 70);

    const char* const hints[3] = { "Red", "Green", "Blue" };
    const Color thumbs[3] = { rgbColor(255, 0, 0), rgbColor(0, 160, 0), rgbColor(0, 0, 255) };
    for (int i = 0; i < 3; ++i) {
        auto* slider = new TTessarySlider(this);
        slider->setGeometry(48, 158 + i * 24, 90, 18);
        slider->SetMaximum(255);
        slider->ThumbColor = thumbs[i];
        slider->setToolTip(QString::fromLatin1(hints[i]));
        auto* label = new QLabel(this);
        label->setGeometry(140, 158 + i * 24, 27, 18);
        slider->SetFeedbackPanel(label);
        // One callback serves both the dragging and the final slider change. It is skipped while
        // refresh sets values; otherwise CurrentColor is rebuilt from all three slider values.
        auto changed = [this] {
            if (m_updating)
                return;
            CurrentColor = rgbColor(static_cast<unsigned>(m_sliders[0]->Value()),
                static_cast<unsigned>(m_sliders[1]->Value()),
                static_cast<unsigned>(m_sliders[2]->Value()));
            m_box->setColor(CurrentColor);
        };
        slider->OnValueChange = changed;
        slider->OnValueChanging = changed;
        m_sliders[i] = slider;
        m_labels[i] = label;
    }
    auto* ok = new gui::TTessaryButton(this);
    ok->SetCaption("OK");
    ok->setGeometry(4, 230, 76, 24);
    ok->OnClick = [this] { close(OK); };
    auto* customButton = new gui::TTessaryButton(this);
    customButton->SetCaption("Custom...");
    customButton->setGeometry(88, 230, 76, 24);
    customButton->OnClick = [this] { custom(); };
    // Each time the popup opens, a tracking flag left from an earlier drag is dropped and
    // CurrentColor is loaded into the controls.
    OnPopup = [this] {
        m_tracking = false;
        refresh();
    };
}

void TColorPalette::pick(int x, int y)
{
    // A drag outside the picture picks its edge colour: x -5 becomes 0 and x 200 becomes 164.
    x = std::clamp(x, 0, m_picture.width() - 1);
    y = std::clamp(y, 0, m_picture.height() - 1);
    CurrentColor = gui::fromQColor(m_picture.pixelColor(x, y));
    m_box->setColor(CurrentColor);
}

void TColorPalette::showEvent(QShowEvent* event)
{
    // The dropper cursor is set on the palette box each time the palette shows.
    m_palette->setCursor(ScreenCursor(crDropper));
    TPopUpPalette::showEvent(event);
}

void TColorPalette::refresh()
{
    // Without this flag, each SetValue call below would rebuild CurrentColor from partly updated
    // sliders, for example the new red with the old green and blue.
    m_updating = true;
    m_box->setColor(CurrentColor);
    // ColorNone shows as white on the sliders, while the swatch and CurrentColor keep ColorNone.
    const Color rgb = ColorToRGB(CurrentColor == ColorNone ? clWhite : CurrentColor);
    const int values[3] = { static_cast<int>(redOf(rgb)), static_cast<int>(greenOf(rgb)),
        static_cast<int>(blueOf(rgb)) };
    for (int i = 0; i < 3; ++i) {
        m_sliders[i]->SetValue(values[i]);
        m_labels[i]->setText(QString::number(values[i]));
    }
    m_updating = false;
}

std::vector<Color> TColorPalette::loadCustomColors()
{
    std::vector<Color> colors;
    // An exception keeps the colours read before it. Values that are missing or do not parse are
    // skipped.
    try {
        SettingsStore store;
        for (const auto& name : store.valueNames(kCustomColorsKey))
            if (auto text = store.readString(kCustomColorsKey, name))
                if (auto c = StringToColor(*text))
                    colors.push_back(*c);
    } catch (...) {
        // Custom colours are a convenience: failures are ignored.
    }
    return colors;
}

void TColorPalette::saveCustomColors(const std::vector<Color>& colors)
{
    try {
        SettingsStore store;
        store.update([&](SettingsData& data) {
            // The whole section is deleted first so that entries from a longer earlier list do not
            // remain. Entries are then named by index as ColorA, ColorB and so on.
            data.deleteKey(kCustomColorsKey);
            for (std::size_t i = 0; i < colors.size(); ++i)
                data.writeString(kCustomColorsKey, "Color" + std::string(1, char('A' + i)),
                    ColorToString(colors[i]));
        });
    } catch (...) {
    }
}

void TColorPalette::custom()
{
    const auto saved = loadCustomColors();
    // At most 16 stored colours are loaded into the dialog's slots; the rest are ignored.
    for (std::size_t i = 0; i < saved.size() && i < 16; ++i)
        QColorDialog::setCustomColor(static_cast<int>(i), gui::toQColor(saved[i]));
    // keepOpen marks this hide as temporary, and input is not filtered while the dialog runs.
    keepOpen = true;
    hide();
    // The dialog starts from the swatch's colour and is parented to the popup's parent, since the
    // popup is hidden. A cancelled dialog returns an invalid colour and changes nothing.
    const QColor chosen = QColorDialog::getColor(gui::toQColor(m_box->color()), parentWidget());
    keepOpen = false;
    if (chosen.isValid()) {
        CurrentColor = gui::fromQColor(chosen);
        refresh();
    }
    std::vector<Color> colors;
    // Every custom slot of the dialog is saved back, whether or not a colour was chosen.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        colors.push_back(gui::fromQColor(QColorDialog::customColor(i)));
    saveCustomColors(colors);
    // The popup comes back to the front, its loop still running.
    if (m_loop) {
        show();
        raise();
    }
}

} // namespace omx::designer
