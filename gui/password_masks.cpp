/*
 * Turns the byte offsets of password masks in a memo's UTF-8 text into document selections, and
 * later turns the selections that still hold exactly the mask text back into byte offsets, each
 * with its pair index.
 */
#include "gui/password_masks.h"

#include <QTextDocument>

namespace omx::gui
{

void PasswordMasks::follow(
    QTextDocument* document, const std::vector<std::size_t>& maskOffsets, const std::string& mask)
{
    m_masks.clear();
    m_mask = QString::fromStdString(mask);
    if (!document)
        return;
    const QByteArray text = document->toPlainText().toUtf8();
    const int maskLength = int(m_mask.size());
    for (const std::size_t offset : maskOffsets) {
        QTextCursor cursor(document);
        if (offset <= std::size_t(text.size())) {
            // Counts the UTF-16 units that the first `offset` bytes decode to, which is the unit
            // of cursor positions: with one "é" (two bytes) before it, byte offset 6 becomes
            // position 5.
            const int at = int(QString::fromUtf8(text.left(qsizetype(offset))).size());
            cursor.setPosition(at);
            cursor.setPosition(at + maskLength, QTextCursor::KeepAnchor);
        }
        m_masks.push_back(cursor);
    }
}

std::vector<std::pair<std::size_t, std::size_t>> PasswordMasks::placed() const
{
    std::vector<std::pair<std::size_t, std::size_t>> result;
    for (std::size_t i = 0; i < m_masks.size(); ++i) {
        const QTextCursor& mask = m_masks[i];
        if (mask.isNull() || mask.selectedText() != m_mask)
            continue;
        const QString before = mask.document()->toPlainText().left(mask.selectionStart());
        result.emplace_back(std::size_t(before.toUtf8().size()), i);
    }
    return result;
}

} // namespace omx::gui
