#pragma once

#include "designer/widgets/image_list.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QShortcut;
class QTimer;

// The strip of page tabs along the bottom of the designer window: tabs
// hang from a base line (orientation 0) or stand on one (1), carry hints,
// and scroll with a pair of arrow buttons when they do not fit.

namespace omx::designer
{

// A tab's width: its caption's width + 10, or + the image width + 12 when
// the set has images (imageWidth -1: none).
int TabWidthFor(int captionWidth, int imageWidth);
// Where a visible tab placed at `start` over `width` is drawn: from y 1 over
// the tab height (orientation 0; 1 mirrors it at the bottom of a client of
// `clientHeight`); a tab that is neither selected nor the last is one wider
// to the right, the selected last one narrower; the selected tab is raised
// and widened, the others are 2 shorter.
QRect TabRectFor(int start, int width, bool selected, bool last, int tabHeight, int orientation,
    int clientHeight);
// The tab whose caption carries `key` as its accelerator ("&x"; "&&" is a
// plain "&"), compared without case; -1 for none.
int TabOfAccelerator(const QStringList& tabs, QChar key);
// A tab's image index from its Indexes entry: -1 when there is none or it
// is not a whole number of at least 0.
int TabImageIndex(const QStringList& indexes, int tab);

// The pair of arrow buttons, 23 x 13.
class TVelTabScroller : public QWidget
{
public:
    explicit TVelTabScroller(QWidget* parent);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void setRange(int min, int max);
    void setPosition(int v);
    std::function<void()> OnClick; // the position changed

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool canScroll(bool left) const;
    void step();
    int m_min = 0, m_max = 0, m_position = 0;
    bool m_pressed = false;
    bool m_left = false;
    QTimer* m_timer = nullptr;
};

class TVelTabSet : public QWidget
{
public:
    explicit TVelTabSet(QWidget* parent = nullptr);

    // The tab list. Adding to a set without selection selects tab 0;
    // inserting or deleting at or before the selected tab moves the
    // selection with it; clearing selects nothing.
    int count() const { return static_cast<int>(m_tabs.size()); }
    const QStringList& tabs() const { return m_tabs; }
    void setTabs(const QStringList& tabs); // selects tab 0 when there are tabs
    void addTab(const QString& caption);
    void insertTab(int index, const QString& caption);
    void deleteTab(int index);
    void setTabCaption(int index, const QString& caption);
    void clear();
    QStringList TabHints;
    // The tab images (not owned; forgotten when the list goes): Indexes
    // holds one image index per tab, as text; the selected tab takes its
    // image from HotImages when that is set.
    void SetImages(TImageList* list);
    void SetHotImages(TImageList* list);
    QStringList Indexes;

    int TabIndex() const { return m_tabIndex; }
    // Throws std::out_of_range("Tab index out of bounds") outside -1..count-1.
    void setTabIndex(int index);
    int firstVisible() const { return m_first; }
    int VisibleTabs() const { return m_visibleTabs; }
    int Orientation = 0;
    bool AutoScroll = true;
    bool ScrollChangeTab = false;
    bool SoftTop = true;

    std::function<void()> OnClick;
    // May refuse the change by setting the flag to false.
    std::function<void(int newIndex, bool& allow)> OnChange;
    // The arrow buttons made another tab the first one shown (after it is
    // shown, and selected with ScrollChangeTab).
    std::function<void()> OnScrollClick;
    // The pointer came over the strip (its arrow buttons included) or left it.
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    TVelTabScroller* scroller() const { return m_scroller; }
    int tabWidth(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void layoutTabs(int rightLimit);
    void arrange();
    void scrollSelectedIntoView();
    int tabAt(int x, int y) const;
    void tabsChanged();
    QStringList m_tabs;
    QPointer<TImageList> m_images, m_hotImages;
    std::vector<QShortcut*> m_accelerators;
    int m_tabIndex = -1;
    int m_first = 0;
    int m_visibleTabs = 0;
    std::vector<std::pair<int, int>> m_positions; // start, width of visible tabs
    TVelTabScroller* m_scroller;
    int m_hintTab = -1;
};

} // namespace omx::designer
