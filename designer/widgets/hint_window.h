#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

// The designer's hint window: hints word-wrapped in a 250-pixel box on a
// framed info-coloured face, kept on the screen. InstallHintWindow makes it
// the program's hint window in place of the standard tool tips.

namespace omx::designer
{

class TTessaryHintWindow : public QWidget
{
public:
    explicit TTessaryHintWindow(QWidget* parent = nullptr);
    // The size for a hint: measured with word wrap in 250 pixels, + 11 x 7.
    QSize hintSize(const QString& text) const;
    // Sizes, places on the screen near `at` and shows without activation.
    void showHint(const QString& text, QPoint at);
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

void InstallHintWindow();
// The installed hint window (nullptr before InstallHintWindow).
TTessaryHintWindow* HintWindow();

} // namespace omx::designer
