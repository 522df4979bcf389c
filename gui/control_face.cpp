/*
 * Caption helpers for controls with an accelerator. withoutPrefix and captionSize measure a
 * caption as it is shown, and acceleratorOf finds its key. newAcceleratorShortcut turns that key
 * into an Alt+key shortcut whose callback receives the accelerator, and focusByAccelerator decides
 * whether a key matches and passes the focus on.
 */
#include "gui/control_face_p.h"

#include <QKeySequence>
#include <QShortcut>
#include <QStringList>

#include <algorithm>

namespace omx::gui::detail
{

QString withoutPrefix(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '&' drops itself and keeps the next character, so "&&" gives one "&" and "&Open" gives
        // "Open"; a lone '&' at the very end is kept.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

QSize captionSize(const QFontMetrics& metrics, const QString& text, bool prefix)
{
    // As the system measures: whole-pixel advances, one cell height a line.
    const QStringList lines = (prefix ? withoutPrefix(text) : text).split('\n');
    int width = 0;
    for (QString line : lines) {
        line.replace('\t', QString(8, ' '));
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    // An empty text still splits into one empty line, so it measures zero wide and one font height
    // high.
    return QSize(width, int(lines.size()) * metrics.height());
}

QChar acceleratorOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        // A doubled "&&" is a literal ampersand and is skipped as a pair, so "Save && &Exit" gives
        // 'E'; a trailing '&' gives a null character.
        if (caption[i + 1] != '&')
            return caption[i + 1];
        ++i;
    }
    return {};
}

QShortcut* newAcceleratorShortcut(QWidget& owner, QShortcut* old, const std::string& caption,
    QWidget* focusControl, bool showAccelChar, std::function<void(QChar)> activated)
{
    // The old shortcut is deleted even when no new one is made, so the caller must store the
    // result, null included.
    delete old;
    const QString text = QString::fromStdString(caption);
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!focusControl || !showAccelChar || key.isEmpty())
        return nullptr;
    auto* shortcut = new QShortcut(key, &owner);
    const QChar accelerator = acceleratorOf(text);
    QObject::connect(shortcut, &QShortcut::activated, &owner,
        [activated = std::move(activated), accelerator] { activated(accelerator); });
    return shortcut;
}

bool focusByAccelerator(const QWidget& owner, const std::string& caption, bool showAccelChar,
    QWidget* focusControl, QChar key)
{
    const QChar accelerator = acceleratorOf(QString::fromStdString(caption));
    if (!owner.isEnabled() || !showAccelChar || accelerator.isNull()
        || key.toLower() != accelerator.toLower())
        return false;
    if (focusControl && focusControl->isEnabled() && focusControl->focusPolicy() != Qt::NoFocus)
        focusControl->setFocus(Qt::ShortcutFocusReason);
    return true;
}

} // namespace omx::gui::detail
