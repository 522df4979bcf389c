/*
 * Binds a plain-text editor to one dataset field. DataChange loads the field's text with m_loading
 * set, so the textChanged handler ignores the load, and it records the bookmark of the record it
 * loaded. A key, paste or drop that would change the text is first checked against AcceptsChar
 * through takes, then passed to linkEdit, which puts a browsing dataset into edit mode; a refused
 * key beeps and is swallowed. UpdateRecord runs on focus loss and writes the text back only when
 * it was modified on the same record while the dataset is editing. These steps run inside guarded.
 */
#include "controls/db_memo.h"

#include "db/field.h"
#include "gui/guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <stdexcept>

using omx::gui::guarded;

namespace omx::controls
{

namespace
{

// Keys that change the text of an editable memo.
bool changesText(QKeyEvent* event)
{
    // Keys with no printable text that still edit: deletion and line breaks.
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    // Standard editing shortcuts, matched through the platform's key bindings rather than fixed
    // keys.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteStartOfWord))
        return true;
    // Any other key edits only when it yields a printable character or a tab and neither Control
    // nor Alt is held, so shortcuts such as Ctrl+S never start an edit.
    const QString text = event->text();
    return !text.isEmpty() && (text[0].unicode() >= 32 || text[0] == QLatin1Char('\t'))
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool isEditing(const db::Dataset* ds)
{
    // A null dataset counts as not editing.
    return ds && (ds->state() == db::DatasetState::Edit || ds->state() == db::DatasetState::Insert);
}

} // namespace

TDBMemo::TDBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // textChanged also fires for DataChange's setPlainText; m_loading tells that load apart from a
    // change made by the user.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_modified = true;
        // Changes that bypass the keys (drops, the context menu) edit too.
        guarded([&] { linkEdit(); });
    });
}

void TDBMemo::setDataSource(db::Dataset* dataset)
{
    m_dataset = dataset;
}

void TDBMemo::setDataField(const std::string& name)
{
    m_dataField = name;
}

void TDBMemo::setReadOnlyLink(bool readOnly)
{
    m_readOnly = readOnly;
    // The widget's read-only state follows canModify, so it also reflects the bound field and
    // dataset, not only this flag.
    setReadOnly(!canModify());
}

db::Field* TDBMemo::field() const
{
    // An inactive dataset binds no field, whatever the field name.
    return m_dataset && m_dataset->active() ? m_dataset->findField(m_dataField) : nullptr;
}

bool TDBMemo::canModify() const
{
    const db::Field* f = field();
    // m_dataset is non-null here, because field() returns a field only through it.
    return f && !m_readOnly && m_dataset->canModify() && !f->readOnly();
}

bool TDBMemo::linkEdit()
{
    if (!canModify())
        return false;
    // Only Browse is switched to Edit; any other state is left as it is, so an Insert stays an
    // Insert.
    if (m_dataset->state() == db::DatasetState::Browse)
        m_dataset->edit();
    return true;
}

void TDBMemo::DataChange()
{
    const db::Field* f = field();
    // A null field and a missing field both show as empty text.
    const std::string text = f && !f->isNull() ? f->asString() : std::string();
    m_loading = true;
    setPlainText(QString::fromStdString(text));
    m_loading = false;
    // Cleared after the load, so the reload itself never counts as typing.
    m_modified = false;
    // The bookmark stays empty when no field is bound; UpdateRecord compares against it so that
    // text is never written to another record.
    m_record = f ? m_dataset->bookmark() : db::Bookmark {};
    setReadOnly(!canModify());
}

void TDBMemo::UpdateRecord()
{
    if (!m_modified)
        return;
    db::Field* f = field();
    // Text typed on a record that is no longer current belongs nowhere.
    if (!f || !isEditing(m_dataset) || m_dataset->bookmark() != m_record) {
        m_modified = false;
        return;
    }
    std::string text = toPlainText().toStdString();
    // Lines end as they did in the field.
    const std::string before = f->isNull() ? std::string() : f->asString();
    // When the stored text used CR LF, a CR is put before each LF of the editor's text, so "a\nb"
    // becomes "a\r\nb"; otherwise the text is written with LF only.
    if (before.find("\r\n") != std::string::npos) {
        std::string crlf;
        for (const char c : text) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        text = std::move(crlf);
    }
    // Text equal to the field's text issues no setAsString, even after the user edited and
    // restored it.
    if (text != before)
        f->setAsString(text);
    // Cleared on every path, so the next focus loss writes nothing until the user types again.
    m_modified = false;
}

void TDBMemo::reject(QKeyEvent* event)
{
    if (BeepOnError)
        QApplication::beep();
    // Accepting the event without calling the base class stops the key here, so it neither edits
    // nor reaches the parent.
    event->accept();
}

void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        if (event->key() == Qt::Key_Escape) {
            // DataChange runs before the key propagates, so the parent sees m_modified false and
            // the field's text.
            DataChange();
            selectAll();
            event->ignore();
            return;
        }
        // A read-only memo hands every key to the base class, which refuses edits itself.
        if (!isReadOnly() && changesText(event)) {
            const QString typed = event->text();
            // Only printable typed text is filtered, so Backspace, Enter and tab go straight to
            // linkEdit; the filter runs first so that a refused character never puts the dataset
            // into edit mode.
            if (!typed.isEmpty() && typed[0].unicode() >= 32 && !takes(typed)) {
                reject(event);
                return;
            }
            if (!linkEdit()) {
                reject(event);
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(event);
    });
}

bool TDBMemo::takes(const QString& text) const
{
    if (!AcceptsChar)
        return true;
    // Checks whole code points, so a character outside the BMP is one AcceptsChar call, not two
    // surrogates; line breaks always pass.
    const QList<uint> points = text.toUcs4();
    return std::all_of(points.begin(), points.end(),
        [&](uint c) { return c == '\n' || c == '\r' || AcceptsChar(static_cast<char32_t>(c)); });
}

void TDBMemo::insertFromMimeData(const QMimeData* source)
{
    // A pasted or dropped text is one text: taken whole, or refused whole
    // when the field does not take one of its characters.
    bool ok = false;
    guarded([&] {
        // A throw inside guarded skips linkEdit and leaves ok false, so nothing is inserted.
        if (source && source->hasText() && !takes(source->text()))
            throw std::runtime_error("Cannot paste '" + source->text().toStdString()
                + "': the field does not take every character of it");
        ok = linkEdit();
    });
    if (ok)
        QPlainTextEdit::insertFromMimeData(source);
}

void TDBMemo::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // Selecting everything on entry lets the first typed key replace the whole text.
    selectAll();
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    // A menu or popup of the memo itself does not end its editing.
    if (event->reason() != Qt::PopupFocusReason)
        guarded([&] { UpdateRecord(); });
    QPlainTextEdit::focusOutEvent(event);
}

} // namespace omx::controls
