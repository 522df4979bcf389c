#pragma once

// Helpers the maker's controls share (kept to gui/): the off-screen face
// every control paints into before it reaches the screen, so that what a
// test reads back is exactly what the control shows.

#include "base/color.h"
#include "gui/qt_color.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>
#include <string>

class QShortcut;

namespace omx::gui::detail
{

// An opaque image of the widget's size to paint a face into.
inline QImage newFace(const QWidget& widget)
{
    QImage face(widget.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    face.fill(Qt::white);
    return face;
}

// The text without its accelerator marks ("&&" stays one "&").
QString withoutPrefix(const QString& text);
// The size a caption takes: lines of whole-pixel advances (tabs expanded),
// one font height per line; accelerator marks are not counted.
QSize captionSize(const QFontMetrics& metrics, const QString& text, bool prefix = true);
// The caption's accelerator character (after a single "&"), or a null
// character when it has none.
QChar acceleratorOf(const QString& caption);
// The accelerator of a caption that gives the focus to another control:
// deletes `old` and returns a new Alt+key shortcut on `owner` that calls
// the owner's DialogChar, or nullptr when there is nothing to focus, no
// accelerator or accelerators are not shown.
template <typename Owner>
QShortcut* acceleratorShortcut(Owner& owner, QShortcut* old, const std::string& caption,
    QWidget* focusControl, bool showAccelChar);
// DialogChar of such a caption: true, with the focus given to the focus
// control when it can take it, when `key` is the caption's accelerator.
bool focusByAccelerator(const QWidget& owner, const std::string& caption, bool showAccelChar,
    QWidget* focusControl, QChar key);
// Qt's text flags for the class library's accelerator setting.
inline int prefixFlag(bool prefix)
{
    return prefix ? int(Qt::TextShowMnemonic) : 0;
}

// Makes the shortcut that calls `activated` (shared by the template).
QShortcut* newAcceleratorShortcut(QWidget& owner, QShortcut* old, const std::string& caption,
    QWidget* focusControl, bool showAccelChar, std::function<void(QChar)> activated);

template <typename Owner>
QShortcut* acceleratorShortcut(Owner& owner, QShortcut* old, const std::string& caption,
    QWidget* focusControl, bool showAccelChar)
{
    return newAcceleratorShortcut(owner, old, caption, focusControl, showAccelChar,
        [&owner](QChar accelerator) { owner.DialogChar(accelerator); });
}

} // namespace omx::gui::detail
