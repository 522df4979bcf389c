/*
 * Keeps page pictures keyed by page number and tracks their estimated byte total against a limit
 * fixed at construction. The preview's paint calls keepOnly, find, fits and add in that order.
 */
#include "report/preview/page_image_cache.h"

namespace omx::preview
{

namespace
{

std::size_t bytesOf(QSize size)
{
    // Four bytes per pixel, as in RGB32 images; negative sides count as zero. Example: 800 by 1100
    // gives 3,520,000 bytes.
    return std::size_t(std::max(0, size.width())) * std::size_t(std::max(0, size.height())) * 4;
}

} // namespace

PageImageCache::PageImageCache(std::size_t maxBytes)
    : m_maxBytes(maxBytes)
{
}

const QImage* PageImageCache::find(int page, QSize size) const
{
    const auto it = m_images.find(page);
    // A picture kept at another size, after a layout change, is a miss rather than a scaled hit.
    return it != m_images.end() && it->second.size() == size ? &it->second : nullptr;
}

bool PageImageCache::fits(QSize size) const
{
    // An empty size never fits, so a zero-area page is never kept.
    return !size.isEmpty() && m_bytes + bytesOf(size) <= m_maxBytes;
}

void PageImageCache::add(int page, QImage image)
{
    const auto it = m_images.find(page);
    // A page's old picture is dropped first so its bytes make room for the new one. If the new one
    // still does not fit, the page is left with no picture.
    if (it != m_images.end()) {
        m_bytes -= bytesOf(it->second.size());
        m_images.erase(it);
    }
    if (!fits(image.size()))
        return;
    m_bytes += bytesOf(image.size());
    m_images.emplace(page, std::move(image));
}

void PageImageCache::keepOnly(double zoom, const std::function<bool(int page)>& onScreen)
{
    // A new zoom only records itself and empties the cache; onScreen is not asked.
    if (zoom != m_zoom) {
        clear();
        m_zoom = zoom;
        return;
    }
    for (auto it = m_images.begin(); it != m_images.end();) {
        if (onScreen(it->first)) {
            ++it;
        } else {
            m_bytes -= bytesOf(it->second.size());
            it = m_images.erase(it);
        }
    }
}

void PageImageCache::clear()
{
    m_images.clear();
    m_bytes = 0;
}

} // namespace omx::preview
