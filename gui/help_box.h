#pragma once

// TTessaryHelpBox: an information box with a tab holding a glyph and the
// caption above a pale body, and an optional close button at its top right
// that hides the box. Children go in the body, 5 pixels in from its edges.

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

namespace omx::gui
{

class TTessarySpeedButton;

class TTessaryHelpBox : public QWidget
{
public:
    explicit TTessaryHelpBox(QWidget* parent = nullptr);

    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption);
    bool CloseBtn() const { return m_closeBtn; }
    void setCloseBtn(bool on);
    // The close button (owned; visible only with CloseBtn).
    TTessarySpeedButton* closeButton() const { return m_button; }
    // Hides the box, then fires OnCloseBtnClick (what the close button does).
    void closeButtonClicked();
    std::function<void()> OnCloseBtnClick;

    // The tab's width and height (W and H).
    int tabWidth() const;
    int tabHeight() const;
    // Where children go (also the contents margins).
    QRect clientArea() const;
    QImage renderFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintHiColor(QPainter& painter) const;
    void paintLowColor(QPainter& painter) const;
    void realign();

    std::string m_caption;
    bool m_closeBtn = false;
    TTessarySpeedButton* m_button = nullptr;
};

} // namespace omx::gui
