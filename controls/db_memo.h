#pragma once

// A memo bound to one text field of a dataset: the in-cell editor the grid
// places over a memo cell being edited. It shows the field's text of the
// record it was loaded on, puts the dataset in edit mode at the first key
// that changes the text, and writes the text into the field when it loses
// the focus (the record is posted by whatever moves or saves it). Escape
// shows the field's text again, selects it and passes the key on, so that a
// grid ends the cell's editing. Text typed on another record than the one
// it was loaded on is never written.
//
// Like the date picker it has no link of its own to the dataset's
// notifications: its owner calls DataChange when the record or the field
// changed (the grid's owner does so before the grid shows the memo).

#include "db/dataset.h"

#include <QPlainTextEdit>

#include <functional>
#include <string>

namespace omx::controls
{

class TDBMemo : public QPlainTextEdit
{
public:
    explicit TDBMemo(QWidget* parent = nullptr);

    // ---- published properties -------------------------------------------------------
    // The dataset (not owned; null unbinds) and the name of the field shown.
    void setDataSource(db::Dataset* dataset);
    db::Dataset* DataSource() const { return m_dataset; }
    void setDataField(const std::string& name);
    const std::string& DataField() const { return m_dataField; }
    // The memo only shows its text (also when the field or dataset cannot
    // change).
    void setReadOnlyLink(bool readOnly);
    bool BeepOnError = true;
    // Whether the field takes a character (a whole code point: its valid
    // characters); a refused typed character beeps when BeepOnError, a
    // pasted or dropped text with one is refused whole with an error.
    // Empty: every character.
    std::function<bool(char32_t c)> AcceptsChar;

    // ---- data link ------------------------------------------------------------------
    // The bound field, null when there is none (no dataset, unknown name).
    db::Field* field() const;
    // Shows the field's text of the current record and forgets any typing.
    void DataChange();
    // Writes the text into the field when the user changed it on the
    // record it was loaded on and the dataset is editing.
    void UpdateRecord();
    // The link may change the field: bound, not read-only, dataset and
    // field modifiable.
    bool canModify() const;
    // The text was changed by the user since it was loaded.
    bool modified() const { return m_modified; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Whether AcceptsChar takes every character of `text`.
    bool takes(const QString& text) const;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Puts the dataset in edit mode (when it may); false when it cannot.
    bool linkEdit();
    void reject(QKeyEvent* event);

    db::Dataset* m_dataset = nullptr;
    std::string m_dataField;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_loading = false;
    db::Bookmark m_record; // the record the text was loaded from
};

} // namespace omx::controls
