#pragma once

// Where the masks a connection memo shows in place of passwords stand while
// the author edits the memo. Each mask is followed as a selection of the
// document, which keeps to its characters through every edit around it and
// is emptied when the mask itself is deleted; so each masked line keeps the
// password it stood for, even among lines that read alike (two "PWD=******"
// lines, one of them deleted).

#include <QString>
#include <QTextCursor>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class QTextDocument;

namespace omx::gui
{

class PasswordMasks
{
public:
    // Follows the masks (`mask`, the text shown for a password) of
    // `document`, whose text has just been set, at the byte offsets (of its
    // UTF-8 text, line breaks counting one byte) that db::HidePasswords gave
    // for them, in the order of the hidden pairs.
    void follow(QTextDocument* document, const std::vector<std::size_t>& maskOffsets,
        const std::string& mask);
    void clear() { m_masks.clear(); }
    // The masks still standing whole, for db::RevealPasswords: the byte
    // offset of each in the document's text as it is now, with the index of
    // its hidden pair.
    std::vector<std::pair<std::size_t, std::size_t>> placed() const;

private:
    std::vector<QTextCursor> m_masks;
    QString m_mask;
};

} // namespace omx::gui
