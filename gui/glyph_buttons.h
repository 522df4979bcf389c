#pragma once

// The maker's two push buttons without a window of their own: the speed
// button (TTessarySpeedButton) and the plain button (TTessaryButton). Both
// show a caption and a glyph cut from a strip of up to four equal cells
// (up, disabled, down, exclusive), act alone or in a group of which one
// stays down, light up under the mouse (enter and leave events) and pick a
// full-colour or low-colour look from the display flags of the shared
// palette. Faces are painted pixel-exact into an off-screen QImage
// (PaintFace) and copied to the screen.

#include "base/color.h"
#include "base/font_spec.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QShortcut;

namespace omx::gui
{

// Button states, also the order of the cells in a glyph strip.
enum TButtonState : std::uint8_t { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

enum class TTessaryButtonKinds {
    tqkCustom,
    tqkDropDown,
    tqkWinClose,
    tqkButton,
    tqkSpinUp,
    tqkSpinDown,
    tqkWinHelp,
    tqkGlyphOnly
};

// A glyph bitmap: the picture and how its transparent colour is chosen
// (automatic: the bottom-left pixel; fixed: TransparentColor).
struct TGlyphBitmap {
    QImage Image; // RGB32
    bool FixedTransparent = false;
    Color FixedColor = clOlive;

    bool Empty() const { return Image.isNull() || Image.width() == 0 || Image.height() == 0; }
    Color TransparentColor() const;
};

// Images of one size; slots are reused after Delete.
class TVelGlyphList
{
public:
    TVelGlyphList(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return m_count; }
    // Adds `image` with every pixel of `maskColor` transparent; returns the
    // slot's index.
    int AddMasked(const QImage& image, Color maskColor);
    void Delete(int index);
    // The image of a slot (ARGB32, transparent where masked).
    const QImage& Image(int index) const { return m_images.at(std::size_t(index)); }

private:
    int allocate();

    int m_width;
    int m_height;
    int m_count = 0;
    std::vector<QImage> m_images;
    std::vector<bool> m_used;
};

// The glyph lists of one button unit, one per size.
class TVelGlyphCache
{
public:
    TVelGlyphList* GetList(int width, int height);
    // Frees the list when it holds no image any more.
    void ReturnList(TVelGlyphList* list);
    bool Empty() const { return m_lists.empty(); }

private:
    std::vector<std::unique_ptr<TVelGlyphList>> m_lists;
};

// Where a unit keeps its cache: made by the first glyph, freed when the
// last list was returned and a glyph is destroyed.
struct GlyphCacheSlot {
    std::unique_ptr<TVelGlyphCache> Cache;
};

// Where the layout puts glyph and caption.
struct GlyphButtonLayout {
    QPoint GlyphPos;
    QRect TextBounds;
};

// The glyph of one button and its images per state.
class TVelButtonGlyph
{
public:
    explicit TVelButtonGlyph(GlyphCacheSlot& slot);
    ~TVelButtonGlyph();
    TVelButtonGlyph(const TVelButtonGlyph&) = delete;
    TVelButtonGlyph& operator=(const TVelButtonGlyph&) = delete;

    const TGlyphBitmap& Glyph() const { return m_bitmap; }
    void SetGlyph(const TGlyphBitmap& bitmap);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int n);
    Color TransparentColor() const { return m_transparentColor; }
    void Invalidate();
    // The image index of a state, made when needed; -1 for an empty glyph.
    int CreateImage(TButtonState state);
    // The state's image (null image for an empty glyph).
    QImage StateImage(TButtonState state);
    QSize CellSize() const;
    bool HasList() const { return m_list != nullptr; }

    void DrawGlyph(QPainter& painter, QPoint pos, TButtonState state, bool transparent);
    void DrawText(QPainter& painter, const FontSpec& font, const std::string& caption,
        TButtonState state, const QRect& bounds, bool rightToLeft);
    // Layout, glyph and caption.
    GlyphButtonLayout Draw(QPainter& painter, const QRect& client, QPoint offset,
        const std::string& caption, TButtonLayout layout, int margin, int spacing,
        TButtonState state, bool transparent, const FontSpec& font, bool rightToLeft);

    std::function<void()> OnChange;

private:
    QImage makeDisabled(const QImage& cell, Color& mask) const;

    GlyphCacheSlot& m_slot;
    TGlyphBitmap m_bitmap;
    TVelGlyphList* m_list = nullptr;
    std::array<int, 4> m_indexes { -1, -1, -1, -1 };
    Color m_transparentColor = clOlive;
    int m_numGlyphs = 1;
};

// Glyph and caption places for a client rectangle; `glyphSize` is empty
// without a glyph, `textSize` without a caption.
GlyphButtonLayout CalcButtonLayout(const QRect& client, QPoint offset, QSize glyphSize,
    QSize textSize, TButtonLayout layout, int margin, int spacing, bool rightToLeft);

// The platform draws its parts in the visual style (on by default); off,
// buttons draw the classic look.
extern bool VisualStylesEnabled;

// What both buttons share: properties, the state machine of mouse, group
// and hover, and the glyph.
class TVelGlyphButton : public QWidget
{
public:
    ~TVelGlyphButton() override;

    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool value);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value);
    bool Down() const { return m_down; }
    void SetDown(bool value);
    bool Flat() const { return m_flat; }
    void SetFlat(bool value);
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return m_margin; }
    void SetMargin(int value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    const TGlyphBitmap& Glyph() const { return m_glyph->Glyph(); }
    void SetGlyph(const TGlyphBitmap& bitmap);
    void SetGlyph(const QImage& image) { SetGlyph(TGlyphBitmap { image }); }
    int NumGlyphs() const { return m_glyph->NumGlyphs(); }
    void SetNumGlyphs(int value);
    const FontSpec& Font() const { return m_font; }
    void SetFont(const FontSpec& font);
    Color ButtonColor() const { return m_color; }
    void SetButtonColor(Color color);
    // A low-colour bitmap that replaces the glyph on displays of 256
    // colours or fewer (Loaded); empty: none. Resolved by LoResLoader.
    std::string LoResResource;
    // Design time: outlines and edges that show the bounds.
    bool DesignTime = false;

    // After the properties were set (the class library's Loaded).
    void Loaded();
    // The face as it is painted (off screen, pixel-exact).
    virtual QImage PaintFace() = 0;
    void Click();

    TButtonState State() const { return m_state; }
    bool MouseInControl() const { return m_mouseIn; }
    bool Tracking() const { return m_tracking; }
    TVelButtonGlyph& GlyphObject() { return *m_glyph; }

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

    // Loads a named low-colour bitmap; replaceable (default: Qt resource
    // ":/glyphs/<name>.png"). A null image when the name names none.
    static std::function<QImage(const std::string&)> LoResLoader;

protected:
    TVelGlyphButton(GlyphCacheSlot& slot, QWidget* parent);

    // Whether hover changes this button's look.
    virtual bool reactsToHover() const { return true; }
    // The other button of a group pressed (CM_BUTTONPRESSED).
    void buttonPressed(int groupIndex, TVelGlyphButton* sender);
    void broadcastPressed();
    void setState(TButtonState state) { m_state = state; }
    void readHover();
    void repaintNow();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    std::unique_ptr<TVelButtonGlyph> m_glyph;
    TButtonState m_state = bsUp;
    bool m_mouseIn = false;
    bool m_tracking = false;
    bool m_allowAllUp = false;
    int m_groupIndex = 0;
    bool m_down = false;
    bool m_flat = false;
    std::string m_caption;
    TButtonLayout m_layout = TButtonLayout::blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
    bool m_transparent = true;
    FontSpec m_font;
    Color m_color = clBtnFace;

private:
    bool inside(QPoint pos) const;
    QShortcut* m_accelerator = nullptr;
    void mouseEnter();
    void mouseLeave();
};

class TTessarySpeedButton : public TVelGlyphButton
{
public:
    explicit TTessarySpeedButton(QWidget* parent = nullptr);

    TTessaryButtonKinds Kind() const { return m_kind; }
    void SetKind(TTessaryButtonKinds kind);
    bool DepressEffect = true;
    bool RoundCorners = true;

    QImage PaintFace() override;

protected:
    bool reactsToHover() const override;

private:
    void paintFace(QPainter& painter);
    void paintBackground(QPainter& painter, int w, int h);
    void paintThemed(QPainter& painter, QRect rect);
    void paintStyled(QPainter& painter, QRect rect);
    void paintClassic(QPainter& painter, QRect rect);
    void drawContent(QPainter& painter, const QRect& rect, QPoint offset, TButtonState state);

    TTessaryButtonKinds m_kind = TTessaryButtonKinds::tqkCustom;
};

class TTessaryButton : public TVelGlyphButton
{
public:
    explicit TTessaryButton(QWidget* parent = nullptr);

    QImage PaintFace() override;
};

// Visual-style part states of the speed button's system parts.
enum class SystemPartState { Normal, Hot, Pressed, Disabled, Checked, HotChecked };
// The part state the speed button draws for its kind, state and hover.
SystemPartState SpeedButtonPartState(
    TTessaryButtonKinds kind, bool flat, TButtonState state, bool mouseIn);

} // namespace omx::gui
