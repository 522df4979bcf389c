#pragma once

#include "designer/core/surface_controller.h"

#include <QImage>
#include <QWidget>

#include <functional>

// The design surface: the current design page drawn at one screen pixel per
// page unit, with the grid, margins and columns, and the selection marks
// and rubber shapes drawn over it as overlays. The mouse goes to the
// SurfaceController; the surface only draws what it describes.
//
// Until the surface has a page image, its first paint draws the page
// straight into the window's buffer, where only the visible part lands, so
// that the report opened at start is on screen without a page image made
// first. The next paint with the page unchanged (a selection, a drag, a
// scroll) makes the page image; from then on the image is drawn again after
// each change and copied from, and the overlays are drawn over it.

namespace omx::designer
{

class DesignerDocument;

class DesignSurface : public QWidget
{
public:
    DesignSurface(DesignerDocument& document, SurfaceController& controller, QWidget* parent);

    // The page changed: drawn again from the model at the next paint.
    void invalidatePage();
    // The page image as drawn last (for tests and screenshots).
    const QImage& pageImage();
    // Draws `document`'s current page (no marks, no overlay) into `image`.
    static void drawPage(
        const DesignerDocument& document, const SurfaceController& controller, QImage& image);
    // Draws the page with `painter`, whose device covers the page from
    // (0, 0): the paper white, then as drawPage.
    static void drawPage(
        const DesignerDocument& document, const SurfaceController& controller, QPainter& painter);

    // Mouse position and size readouts changed.
    std::function<void()> onReadouts;
    // The cursor position in page units, for the rulers' markers.
    std::function<void(int, int)> onMouseMoved;
    // Keys the window handles (arrows move the selection, page keys
    // scroll); true when the key was used.
    std::function<bool(QKeyEvent*)> onKey;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press(QMouseEvent* event, bool doubleClick);
    void updateCursor();
    MouseState stateOf(const QMouseEvent* event, bool doubleClick = false) const;

    DesignerDocument& m_doc;
    SurfaceController& m_controller;
    QImage m_page;
    bool m_pageValid = false;
    // The page as it is has been painted once without an image.
    bool m_pagePainted = false;
};

} // namespace omx::designer
