/*
 * Checks and edits a QLineEdit whose text follows an EditMask. CheckMaskedText tests the whole
 * text and throws with the cursor on the first bad position. TypeMaskedKey turns one key event
 * into an in-place overwrite or blanking of a single character and never changes the text's
 * length.
 */
#include "controls/masked_typing.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <stdexcept>

namespace omx::controls
{

void CheckMaskedText(const EditMask& mask, QLineEdit& editor)
{
    // A negative position means the whole text passes the mask.
    const int bad = mask.InvalidPosition(editor.text().toStdString());
    if (bad < 0)
        return;
    // The editor stays open at the position to mend.
    editor.setCursorPosition(bad);
    throw std::runtime_error("Invalid input value.  Use escape key to abandon changes");
}

MaskedKey TypeMaskedKey(
    const EditMask& mask, QLineEdit& editor, const QKeyEvent& event, bool printable)
{
    QString text = editor.text();
    int pos = editor.cursorPosition();
    const QChar blank = QChar::fromLatin1(mask.blank());
    const auto skipLiterals = [&](int p) {
        while (p < mask.length() && mask.IsLiteral(p))
            ++p;
        return p;
    };
    if (printable) {
        const QString typed = event.text();
        pos = skipLiterals(pos);
        // Only a single ASCII character is offered to the mask; anything else becomes 0 and is
        // refused, as is a position the mask rejects or one past the text's end.
        const char c = typed.size() == 1 && typed[0].unicode() < 128 ? typed[0].toLatin1() : 0;
        const char put = c ? mask.Typed(pos, c) : 0;
        if (!put || pos >= text.size())
            return MaskedKey::Refused;
        text[pos] = QChar::fromLatin1(put);
        editor.setText(text);
        editor.setCursorPosition(skipLiterals(pos + 1));
        return MaskedKey::Handled;
    }
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) {
        if (event.key() == Qt::Key_Backspace) {
            // Backspace steps left past literals; at the start of the text (pos below 0) the key
            // is taken but nothing changes.
            do
                --pos;
            while (pos >= 0 && mask.IsLiteral(pos));
            if (pos < 0)
                return MaskedKey::Handled;
        } else {
            pos = skipLiterals(pos);
        }
        if (pos < text.size()) {
            text[pos] = blank;
            editor.setText(text);
        }
        editor.setCursorPosition(pos);
        return MaskedKey::Handled;
    }
    return MaskedKey::NotHandled;
}

} // namespace omx::controls
