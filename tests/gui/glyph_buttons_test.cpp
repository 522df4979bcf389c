/*
 * Exercises the glyph buttons: how a glyph strip splits into cells and which cell each button
 * state shows, the shared glyph cache, where glyph and caption are placed, and the speed button's
 * mouse, group, hover, painting and accelerator behaviour. A global environment creates the
 * QApplication that every test needs. Test glyphs are strips of 16 x 16 olive cells, each with a
 * coloured 8 x 8 centre square. A probe at (8, 8) therefore tells which cell is shown, and an
 * olive corner tells whether the ground was masked out. DisplayFlags puts the global display
 * switches back when a test ends, so the switches changed by one test do not leak into later ones.
 * Mouse input goes through sendEvent, so each handler has run before the next check.
 */
#include "gui/glyph_buttons.h"
#include "gui/tab_panel.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace omx;
using namespace omx::gui;

namespace
{

// Creates the application only when none exists yet; if one exists, m_app stays empty and TearDown
// has nothing to free.
class QtWidgetsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // argc and argv are static because QApplication keeps references to them for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "glyph_button_tests";
        static char* argv[] = { name, nullptr };
        if (!QApplication::instance())
            m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
::testing::Environment* const widgetsEnvironment
    = ::testing::AddGlobalTestEnvironment(new QtWidgetsEnvironment);

// kOlive is the strip's ground; cell c gets colour c % 4 from kCellColours, so four cells are told
// apart by their centre pixel.
constexpr QRgb kOlive = 0xFF808000;
const QRgb kCellColours[4] = { 0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFF00 };

// A strip of `cells` 16 x 16 cells: each an olive ground with a 8 x 8
// square of its own colour in the middle.
QImage strip(int cells, int cellWidth = 16)
{
    // RGB32 keeps every pixel opaque, so any transparency found later comes from the glyph's mask.
    QImage image(cellWidth * cells, 16, QImage::Format_RGB32);
    image.fill(kOlive);
    for (int c = 0; c < cells; ++c)
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12 && x < cellWidth; ++x)
                image.setPixel(c * cellWidth + x, y, kCellColours[c % 4]);
    return image;
}

// Resolves a possibly symbolic colour such as clBtnFace through ColorToRGB into the opaque QRgb
// that QImage::pixel returns, so the two can be compared directly.
QRgb toRgb(Color c)
{
    c = ColorToRGB(c);
    return qRgb(int(redOf(c)), int(greenOf(c)), int(blueOf(c)));
}

Color fromRgb(QRgb rgb)
{
    return rgbColor(unsigned(qRed(rgb)), unsigned(qGreen(rgb)), unsigned(qBlue(rgb)));
}

void send(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no buttons held. A move reports the button as held but not as the one that
    // triggered the event, like a drag.
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), w.mapToGlobal(QPointF(pos)),
        type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

void click(QWidget& w, QPoint pressAt = { 5, 5 }, QPoint releaseAt = { 5, 5 })
{
    send(w, QEvent::MouseButtonPress, pressAt);
    send(w, QEvent::MouseButtonRelease, releaseAt);
}

// Captures the three global display switches when constructed and restores them in the destructor.
struct DisplayFlags {
    bool hiColor = IsHiColorDisplay, themed = UseThemedLook, styles = VisualStylesEnabled;
    ~DisplayFlags()
    {
        IsHiColorDisplay = hiColor;
        UseThemedLook = themed;
        VisualStylesEnabled = styles;
    }
};

} // namespace

TEST(ButtonGlyph, NumberOfGlyphsFollowsTheStripShape)
{
    // 64 / 16 gives four square cells. 80 / 16 = 5 gives one wide cell. A width of 30 is not a
    // whole multiple of 16, so the count set before stays. A width of 16 gives 1, replacing the 3
    // set before.
    struct Case {
        int width;
        int before;
        int expected;
    } cases[] = {
        { 64, 1, 4 }, // four square cells
        { 80, 1, 1 }, // a quotient of 5 is one wide cell
        { 30, 2, 2 }, // not a whole multiple: the number set before stays
        { 16, 3, 1 },
    };
    GlyphCacheSlot slot;
    for (const auto& c : cases) {
        TVelButtonGlyph glyph(slot);
        glyph.SetNumGlyphs(c.before);
        QImage image(c.width, 16, QImage::Format_RGB32);
        image.fill(kOlive);
        glyph.SetGlyph(TGlyphBitmap { image });
        EXPECT_EQ(glyph.NumGlyphs(), c.expected) << c.width;
    }
}

TEST(ButtonGlyph, StatesPickTheirCellsAndTheMaskIsTransparent)
{
    DisplayFlags keep;
    // High colour makes disabled cells blended rather than embossed.
    IsHiColorDisplay = true;
    GlyphCacheSlot slot;
    TVelButtonGlyph two(slot);
    two.SetGlyph(TGlyphBitmap { strip(2) });
    ASSERT_EQ(two.NumGlyphs(), 2);
    // Two cells are up and disabled; with no down cell, down falls back to cell 0.
    const QImage down = two.StateImage(bsDown);
    EXPECT_EQ(down.pixel(8, 8), kCellColours[0]); // no down cell: cell 0
    EXPECT_EQ(qAlpha(down.pixel(0, 0)), 0); // olive ground masked out
    // Exclusive without a third cell is down, which is cell 0 here.
    EXPECT_EQ(two.StateImage(bsExclusive).pixel(8, 8), kCellColours[0]);
    // The disabled cell is cell 1, blended toward the face colour.
    const Color blended = BlendColors(fromRgb(kCellColours[1]), clBtnFace, 20);
    EXPECT_EQ(two.StateImage(bsDisabled).pixel(8, 8), toRgb(blended));

    TVelButtonGlyph four(slot);
    four.SetGlyph(TGlyphBitmap { strip(4) });
    // With four cells, down takes cell 2 and exclusive takes cell 3.
    EXPECT_EQ(four.StateImage(bsDown).pixel(8, 8), kCellColours[2]);
    EXPECT_EQ(four.StateImage(bsExclusive).pixel(8, 8), kCellColours[3]);
}

TEST(ButtonGlyph, OneCellGetsAGeneratedDisabledImage)
{
    DisplayFlags keep;
    GlyphCacheSlot slot;
    {
        IsHiColorDisplay = true;
        TVelButtonGlyph glyph(slot);
        glyph.SetGlyph(TGlyphBitmap { strip(1) });
        const QImage disabled = glyph.StateImage(bsDisabled);
        EXPECT_EQ(
            disabled.pixel(8, 8), toRgb(BlendColors(fromRgb(kCellColours[0]), clBtnFace, 20)));
        EXPECT_EQ(qAlpha(disabled.pixel(1, 1)), 0);
    }
    {
        // Low colour: an embossed silhouette, shadow over highlight shifted
        // by (1, 1), on a transparent face.
        IsHiColorDisplay = false;
        TVelButtonGlyph glyph(slot);
        glyph.SetGlyph(TGlyphBitmap { strip(1) });
        const QImage disabled = glyph.StateImage(bsDisabled);
        // The square covers 4..11. The shadow copy lies there, and the highlight copy is shifted
        // to 5..12, so (4, 4) is shadow only and (12, 12) is highlight only.
        EXPECT_EQ(disabled.pixel(4, 4), toRgb(clBtnShadow));
        EXPECT_EQ(disabled.pixel(12, 12), toRgb(clBtnHighlight));
        EXPECT_EQ(qAlpha(disabled.pixel(1, 1)), 0);
    }
}

// Both images are 16 x 16, so one list holds them, giving a count of 2.
TEST(ButtonGlyph, EqualSizesShareOneListAndTheCacheGoesWithTheLastGlyph)
{
    GlyphCacheSlot slot;
    {
        TVelButtonGlyph a(slot), b(slot);
        a.SetGlyph(TGlyphBitmap { strip(2) });
        b.SetGlyph(TGlyphBitmap { strip(1) });
        a.CreateImage(bsUp);
        b.CreateImage(bsUp);
        ASSERT_TRUE(slot.Cache);
        TVelGlyphList* list = slot.Cache->GetList(16, 16);
        EXPECT_EQ(list->Count(), 2);
        // A dropped image's slot is reused.
        a.Invalidate();
        EXPECT_EQ(list->Count(), 1);
        a.CreateImage(bsUp);
        EXPECT_EQ(list->Count(), 2);
    }
    // Once the last glyph using the slot is destroyed, the slot's cache is released.
    EXPECT_FALSE(slot.Cache);
}

TEST(ButtonLayout, PlacesGlyphAndCaption)
{
    // First case: glyph 16 + spacing 4 + text 40 = 60, so x = (100 - 60 + 1) / 2 = 20 and the text
    // starts at 20 + 16 + 4 = 40. Vertically the glyph sits at (30 - 16) / 2 = 7 and the text at
    // (30 - 13 + 1) / 2 = 9. With margin and spacing both -1, the 44 free pixels give a glyph at
    // 14 and text at 14 + 16 + 14 = 44.
    const QRect client(0, 0, 100, 30);
    const QSize glyph(16, 16), text(40, 13);
    struct Case {
        TButtonLayout layout;
        int margin, spacing;
        QSize glyph, text;
        bool rtl;
        QPoint glyphAt, textAt;
    } cases[] = {
        // Margin -1, Spacing 4: both centred together: (100 - 60 + 1) / 2.
        { TButtonLayout::blGlyphLeft, -1, 4, glyph, text, false, { 20, 7 }, { 40, 9 } },
        { TButtonLayout::blGlyphRight, -1, 4, glyph, text, false, { 64, 7 }, { 20, 9 } },
        // Right-to-left swaps left and right.
        { TButtonLayout::blGlyphLeft, -1, 4, glyph, text, true, { 64, 7 }, { 20, 9 } },
        // Margin and spacing both -1: equal thirds of the free length.
        { TButtonLayout::blGlyphLeft, -1, -1, glyph, text, false, { 14, 7 }, { 44, 9 } },
        { TButtonLayout::blGlyphLeft, 2, -1, glyph, text, false, { 2, 7 }, { 39, 9 } },
        // Without a caption the spacing does not count.
        { TButtonLayout::blGlyphLeft, -1, 4, glyph, QSize(), false, { 42, 7 }, { 58, 15 } },
        { TButtonLayout::blGlyphTop, 3, 4, glyph, text, false, { 42, 3 }, { 30, 23 } },
        { TButtonLayout::blGlyphBottom, 3, 4, glyph, text, false, { 42, 11 }, { 30, -6 } },
    };
    for (const auto& c : cases) {
        const auto places = CalcButtonLayout(
            client, QPoint(1, 1), c.glyph, c.text, c.layout, c.margin, c.spacing, c.rtl);
        // The offset argument (1, 1) is added to both places.
        EXPECT_EQ(places.GlyphPos, c.glyphAt + QPoint(1, 1)) << int(c.layout) << " " << c.margin;
        EXPECT_EQ(places.TextBounds.topLeft(), c.textAt + QPoint(1, 1))
            << int(c.layout) << " " << c.margin;
    }
}

TEST(SpeedButton, PropertiesAndDefaults)
{
    TTessarySpeedButton b;
    EXPECT_EQ(b.size(), QSize(24, 24));
    EXPECT_EQ(b.Margin(), -1);
    EXPECT_EQ(b.Spacing(), 4);
    EXPECT_TRUE(b.Transparent());
    EXPECT_TRUE(b.DepressEffect);
    // A margin below -1 is ignored, a glyph count above 4 is held to 4, and SetDown has no effect
    // on a button outside any group.
    b.SetMargin(-5); // below -1: ignored
    EXPECT_EQ(b.Margin(), -1);
    b.SetNumGlyphs(7);
    EXPECT_EQ(b.NumGlyphs(), 4);
    b.SetDown(true); // no group: stays up
    EXPECT_FALSE(b.Down());
}

TEST(SpeedButton, ClickInsideFiresOnceAndAReleaseBelowDoesNot)
{
    TTessarySpeedButton b;
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    send(b, QEvent::MouseButtonPress, { 5, 5 });
    EXPECT_EQ(b.State(), bsDown);
    // The button is 24 tall, so y = 24 is just outside: the face goes up while the press is kept,
    // and returns to down back inside.
    send(b, QEvent::MouseMove, { 5, 24 }); // one pixel below the bottom edge
    EXPECT_EQ(b.State(), bsUp);
    send(b, QEvent::MouseMove, { 5, 23 });
    EXPECT_EQ(b.State(), bsDown);
    // A release outside ends tracking without a click; a full click inside fires once and leaves
    // the button up.
    send(b, QEvent::MouseButtonRelease, { 5, 24 });
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b.Tracking());
    click(b);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.State(), bsUp);
    // The right button does not press.
    send(b, QEvent::MouseButtonPress, { 5, 5 }, Qt::RightButton);
    EXPECT_EQ(b.State(), bsUp);
}

TEST(SpeedButton, GroupKeepsOneDownAndAllowAllUpReleases)
{
    QWidget parent;
    TTessarySpeedButton a(&parent), b(&parent), other(&parent);
    for (auto* x : { &a, &b })
        x->SetGroupIndex(1);
    other.SetGroupIndex(2);
    // Each group index is its own group, so other, in group 2, stays down through every click in
    // group 1.
    other.SetDown(true);
    click(a);
    EXPECT_TRUE(a.Down());
    EXPECT_EQ(a.State(), bsExclusive);
    // In a group, the clicked button becomes down with the exclusive state, and clicking a second
    // member releases the first.
    click(a); // AllowAllUp off: cannot be released by clicking it again
    EXPECT_TRUE(a.Down());
    click(b);
    EXPECT_TRUE(b.Down());
    EXPECT_FALSE(a.Down());
    EXPECT_EQ(a.State(), bsUp);
    EXPECT_TRUE(other.Down()); // another group is not touched

    // The setting spreads to every button of the group; with it on, clicking the down button
    // releases it.
    b.SetAllowAllUp(true); // broadcast: the group takes it
    EXPECT_TRUE(a.AllowAllUp());
    click(b);
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(b.State(), bsUp);
}

TEST(SpeedButton, DoubleClickOnADownButtonFiresOnDblClick)
{
    QWidget parent;
    TTessarySpeedButton b(&parent);
    b.SetGroupIndex(1);
    int doubles = 0;
    b.OnDblClick = [&] { ++doubles; };
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    // The double-click on an up button does not fire OnDblClick. The release that follows makes
    // the grouped button down, and the next double-click fires once.
    QApplication::sendEvent(&b, &dbl);
    EXPECT_EQ(doubles, 0);
    send(b, QEvent::MouseButtonRelease, { 5, 5 });
    ASSERT_TRUE(b.Down());
    QApplication::sendEvent(&b, &dbl);
    EXPECT_EQ(doubles, 1);
}

TEST(SpeedButton, HoverComesFromEnterAndLeave)
{
    DisplayFlags keep;
    struct Case {
        // Hover is tracked for a flat button, or for any button when visual styles are on; a
        // raised button without styles ignores Enter. Whenever hover is tracked, Leave restores
        // the idle face.
        bool flat, styles, reacts;
    } cases[] = { { true, false, true }, { false, true, true }, { false, false, false } };
    for (const auto& c : cases) {
        VisualStylesEnabled = c.styles;
        TTessarySpeedButton b;
        b.SetFlat(c.flat);
        const QImage idle = b.PaintFace();
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QApplication::sendEvent(&b, &enter);
        EXPECT_EQ(b.MouseInControl(), c.reacts);
        if (c.reacts) {
            EXPECT_NE(b.PaintFace(), idle) << c.flat << c.styles;
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
        EXPECT_FALSE(b.MouseInControl());
        EXPECT_EQ(b.PaintFace(), idle);
    }
    // A disabled button does not light up.
    TTessarySpeedButton b;
    // A disabled button ignores Enter.
    b.setEnabled(false);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&b, &enter);
    EXPECT_FALSE(b.MouseInControl());
}

TEST(SpeedButton, GlyphOnlyShowsTheHoverAndPressedCells)
{
    TTessarySpeedButton b;
    // The button is one cell in size, so (8, 8) is a cell centre: up shows cell 0, hover cell 3,
    // and a press cell 2.
    b.resize(16, 16);
    b.SetKind(TTessaryButtonKinds::tqkGlyphOnly);
    b.SetGlyph(strip(4));
    EXPECT_EQ(b.PaintFace().pixel(8, 8), kCellColours[0]);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.PaintFace().pixel(8, 8), kCellColours[3]);
    send(b, QEvent::MouseButtonPress, { 8, 8 });
    EXPECT_EQ(b.PaintFace().pixel(8, 8), kCellColours[2]);
}

TEST(SpeedButton, PartStateTable)
{
    using K = TTessaryButtonKinds;
    using S = SystemPartState;
    // One row per kind and flat setting. A raised custom button reports Hot even when up and idle.
    // The drop-down, spin and help kinds report exclusive as Pressed, or Hot under the mouse.
    struct Row {
        K kind;
        bool flat;
        S up, upIn, disabled, down, exclusive, exclusiveIn;
    } rows[] = {
        { K::tqkCustom, true, S::Normal, S::Hot, S::Disabled, S::Pressed, S::Checked,
            S::HotChecked },
        { K::tqkCustom, false, S::Hot, S::HotChecked, S::Disabled, S::Pressed, S::Checked,
            S::HotChecked },
        { K::tqkDropDown, false, S::Normal, S::Hot, S::Disabled, S::Pressed, S::Pressed, S::Hot },
        { K::tqkSpinUp, true, S::Normal, S::Hot, S::Disabled, S::Pressed, S::Pressed, S::Hot },
        { K::tqkWinHelp, false, S::Normal, S::Hot, S::Disabled, S::Pressed, S::Pressed, S::Hot },
    };
    for (const auto& r : rows) {
        EXPECT_EQ(SpeedButtonPartState(r.kind, r.flat, bsUp, false), r.up);
        EXPECT_EQ(SpeedButtonPartState(r.kind, r.flat, bsUp, true), r.upIn);
        EXPECT_EQ(SpeedButtonPartState(r.kind, r.flat, bsDisabled, false), r.disabled);
        EXPECT_EQ(SpeedButtonPartState(r.kind, r.flat, bsDown, true), r.down);
        EXPECT_EQ(SpeedButtonPartState(r.kind, r.flat, bsExclusive, false), r.exclusive);
        EXPECT_EQ(SpeedButtonPartState(r.kind, r.flat, bsExclusive, true), r.exclusiveIn);
    }
}

TEST(SpeedButton, ClassicFacesFollowTheState)
{
    DisplayFlags keep;
    VisualStylesEnabled = false;
    QWidget parent;
    TTessarySpeedButton b(&parent);
    b.SetGroupIndex(1);
    // Raised: light top-left, dark bottom-right.
    QImage face = b.PaintFace();
    // Classic raised edge: highlight at (1, 1), shadow at (22, 22) of the 24 x 24 face.
    EXPECT_EQ(face.pixel(1, 1), toRgb(clBtnHighlight));
    EXPECT_EQ(face.pixel(22, 22), toRgb(clBtnShadow));
    // Exclusive and not under the mouse: checkered middle.
    b.SetDown(true);
    face = b.PaintFace();
    // A checkerboard: neighbours in a row differ, while diagonal neighbours match.
    EXPECT_NE(face.pixel(5, 5), face.pixel(6, 5));
    EXPECT_EQ(face.pixel(5, 5), face.pixel(6, 6));
    // Flat and idle: the plain colour, no edge.
    b.SetAllowAllUp(true);
    b.SetDown(false);
    b.SetFlat(true);
    face = b.PaintFace();
    EXPECT_EQ(face.pixel(0, 0), toRgb(clBtnFace));
    EXPECT_EQ(face.pixel(23, 23), toRgb(clBtnFace));
}

TEST(SpeedButton, DisabledAndReEnabledStates)
{
    QWidget parent;
    TTessarySpeedButton b(&parent);
    b.SetGroupIndex(1);
    b.SetDown(true);
    b.setEnabled(false);
    // State is read after a paint. While disabled it is bsDisabled and a press starts no tracking;
    // once enabled again, the button, still down in its group, shows exclusive.
    b.PaintFace();
    EXPECT_EQ(b.State(), bsDisabled);
    send(b, QEvent::MouseButtonPress, { 5, 5 });
    EXPECT_FALSE(b.Tracking());
    b.setEnabled(true);
    b.PaintFace();
    EXPECT_EQ(b.State(), bsExclusive);
}

TEST(SpeedButton, LoResResourceReplacesTheGlyphOnLowColourDisplays)
{
    DisplayFlags keep;
    // LoResLoader is static, so it is saved here and restored at the end.
    auto saved = TVelGlyphButton::LoResLoader;
    TVelGlyphButton::LoResLoader
        = [](const std::string& name) { return name == "LR_PRINT" ? strip(4, 8) : QImage(); };
    TTessarySpeedButton b;
    b.SetGlyph(strip(2));
    b.LoResResource = "LR_PRINT";
    // On a high-colour display the loader is not used and the 32-wide two-cell glyph stays.
    IsHiColorDisplay = true;
    b.Loaded();
    EXPECT_EQ(b.Glyph().Image.width(), 32);
    // On low colour the glyph becomes strip(4, 8), also 32 wide, and the kept count of 2 makes
    // each cell 16 wide.
    IsHiColorDisplay = false;
    b.Loaded();
    EXPECT_EQ(b.Glyph().Image.width(), 32);
    EXPECT_EQ(b.NumGlyphs(), 2); // the number set before is kept
    // When the loader returns an empty image for the name, the glyph becomes empty.
    b.LoResResource = "LR_NONE";
    b.Loaded();
    EXPECT_TRUE(b.Glyph().Empty());
    TVelGlyphButton::LoResLoader = saved;
}

TEST(TessaryButton, PressOffsetAndHover)
{
    TTessaryButton b;
    b.resize(40, 24);
    b.SetGlyph(strip(1));
    const QImage up = b.PaintFace();
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.MouseInControl());
    const QImage hot = b.PaintFace();
    EXPECT_NE(hot, up);
    send(b, QEvent::MouseButtonPress, { 5, 5 });
    const QImage pressed = b.PaintFace();
    // The glyph moves by (1, 1) while pressed: its top-left red pixel.
    auto firstRed = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == kCellColours[0])
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    EXPECT_EQ(firstRed(pressed), firstRed(up) + QPoint(1, 1));
}

// The faces of each look in the states up, hot, down and exclusive differ
// from one another; with $OMX_SHOT_DIR set the sheet is written for a
// person to look at.
TEST(SpeedButton, EachLookShowsItsStatesApart)
{
    DisplayFlags keep;
    IsHiColorDisplay = true;
    struct Look {
        bool themed, styles, flat;
    } looks[] = { { true, true, false }, { false, true, true }, { false, true, false },
        { false, false, true }, { false, false, false } };
    // One 60 x 30 tile per look and state: five looks down, five states across.
    QImage sheet(5 * 60, 5 * 30, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int row = 0;
    for (const auto& look : looks) {
        UseThemedLook = look.themed;
        VisualStylesEnabled = look.styles;
        QWidget parent;
        TTessarySpeedButton b(&parent);
        b.resize(56, 24);
        b.SetFlat(look.flat);
        b.SetGroupIndex(1);
        b.SetAllowAllUp(true);
        b.SetCaption("Zoom");
        b.SetGlyph(strip(1));
        std::vector<QImage> faces;
        faces.push_back(b.PaintFace()); // up
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QApplication::sendEvent(&b, &enter);
        faces.push_back(b.PaintFace()); // hot
        send(b, QEvent::MouseButtonPress, { 5, 5 });
        faces.push_back(b.PaintFace()); // down
        send(b, QEvent::MouseButtonRelease, { 5, 5 });
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
        faces.push_back(b.PaintFace()); // exclusive
        b.setEnabled(false);
        faces.push_back(b.PaintFace()); // disabled
        for (std::size_t i = 0; i < faces.size(); ++i) {
            painter.drawImage(int(i) * 60 + 2, row * 30 + 3, faces[i]);
            for (std::size_t j = i + 1; j < faces.size(); ++j) {
                // A raised classic button does not light up under the mouse.
                if (i == 0 && j == 1 && !look.flat && !look.styles)
                    EXPECT_EQ(faces[i], faces[j]);
                else
                    EXPECT_NE(faces[i], faces[j]) << "look " << row << ": " << i << " vs " << j;
            }
        }
        ++row;
    }
    painter.end();
    // The sheet is written only when OMX_SHOT_DIR is set; otherwise the test still checks the
    // faces but saves nothing.
    if (const char* dir = std::getenv("OMX_SHOT_DIR"))
        sheet.save(QString::fromStdString(std::string(dir) + "/speed_buttons.png"));
}

TEST(SpeedButton, CaptionAcceleratorClicksAnEnabledVisibleButton)
{
    QWidget window;
    TTessarySpeedButton b(&window);
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    // An ampersand in the caption adds a QShortcut child for Alt plus the marked letter.
    // Activating it clicks only while the button is enabled, and a caption without the marker
    // removes the shortcut.
    b.SetCaption("&Zoom");
    window.show();
    auto* accelerator = b.findChild<QShortcut*>();
    ASSERT_NE(accelerator, nullptr);
    EXPECT_EQ(accelerator->key(), QKeySequence(Qt::ALT | Qt::Key_Z));
    emit accelerator->activated();
    EXPECT_EQ(clicks, 1);
    b.setEnabled(false);
    emit accelerator->activated();
    EXPECT_EQ(clicks, 1);
    b.SetCaption("Zoom");
    EXPECT_EQ(b.findChild<QShortcut*>(), nullptr);
}

TEST(SpeedButton, ShowsTheTabPanelWallpaperBandWhenIdle)
{
    DisplayFlags keep;
    VisualStylesEnabled = true;
    UseThemedLook = false;
    TTessaryTabPanel panel;
    panel.resize(100, 30);
    // A one-pixel-wide wallpaper whose red channel is 8 times the row, so each pixel's row can be
    // read back from its colour.
    QImage wallpaper(1, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        wallpaper.setPixel(0, y, qRgb(y * 8, 0, 0));
    panel.setWallpaper(wallpaper);
    TTessarySpeedButton b(&panel);
    b.SetFlat(true);
    b.setGeometry(10, 3, 24, 24);
    // The button's rows show the wallpaper rows behind it: row 0 is row 3.
    QImage face = b.PaintFace();
    // The button sits at y = 3: its row 0 shows wallpaper row 3 (red 24), and row 23 shows row 26
    // (red 208).
    EXPECT_EQ(face.pixel(0, 0), qRgb(24, 0, 0));
    EXPECT_EQ(face.pixel(5, 23), qRgb(26 * 8, 0, 0));
    // Pressed, the face is the button's own.
    send(b, QEvent::MouseButtonPress, { 5, 5 });
    face = b.PaintFace();
    EXPECT_NE(face.pixel(2, 2), qRgb(5 * 8, 0, 0));
}
