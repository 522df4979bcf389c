#pragma once

// The pictures of the preview's pages on screen at the current zoom, so
// that scrolling and repainting copy pixels instead of drawing every object
// of every page again. Bounded: every paint drops the pages that left the
// screen, a zoom change drops them all, and the pictures never take more
// than the byte limit.

#include <QImage>

#include <cstddef>
#include <functional>
#include <map>

namespace omx::preview
{

class PageImageCache
{
public:
    explicit PageImageCache(std::size_t maxBytes = std::size_t(128) << 20);

    // The picture of page `page` when one of `size` is kept.
    const QImage* find(int page, QSize size) const;
    // Whether a picture of `size` can be kept besides the others.
    bool fits(QSize size) const;
    void add(int page, QImage image);
    // Keeps the pictures of the pages `onScreen` says are on screen, and
    // none when `zoom` differs from the zoom they were drawn at.
    void keepOnly(double zoom, const std::function<bool(int page)>& onScreen);
    void clear();

    int count() const { return static_cast<int>(m_images.size()); }
    std::size_t bytes() const { return m_bytes; }

private:
    std::size_t m_maxBytes;
    std::size_t m_bytes = 0;
    double m_zoom = 0;
    std::map<int, QImage> m_images;
};

} // namespace omx::preview
