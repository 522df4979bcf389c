#pragma once

// The data grid widget of an open table: draws a TVelGridModel's columns
// over a dataset, reading only the records it shows (by record number, from
// the dataset's pages), with frozen columns, the indicator column, title
// buttons with sort markers, an in-place editor and a vertical scroll bar
// whose thumb stands for the record number. The grid does not own the model
// or the dataset; both must outlive it (or be unbound first).

#include "base/edit_mask.h"
#include "controls/bookmark_list.h"
#include "controls/vel_grid_model.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QPainter;
class QTimer;

namespace omx::db
{
class Value;
} // namespace omx::db

namespace omx::gui
{
class Canvas;
struct CanvasRect;
} // namespace omx::gui

namespace omx::controls
{

class TVelDBGrid : public QAbstractScrollArea
{
public:
    explicit TVelDBGrid(TVelGridModel& model, QWidget* parent = nullptr);
    ~TVelDBGrid() override;

    TVelGridModel& model() { return m_model; }
    // Binds the model's columns to the dataset (null unbinds) and repaints.
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_model.dataset(); }
    // Whether the grid is reading the keys its dataset has still to read, a
    // step each time the event loop is idle, so that later jumps anywhere
    // need not read them. It starts when a dataset is bound or the grid
    // refreshes, and stops once every key is read or the dataset closes or
    // is no longer the grid's.
    bool readingKeys() const;

    // ---- hooks set by the owner --------------------------------------------------
    // A cell's display text (default: the value's text).
    std::function<std::string(const TGridColumn&, const db::Value&)> CellText;
    // Writes an edited text into the field of the current record (default:
    // Field::setAsString). May throw; the editor then stays open.
    std::function<void(db::Field&, const std::string&)> SetCellText;
    // Applies a sort list (title clicks); may throw the sort's refusal.
    std::function<void(const TSortFields&)> OnSort;
    std::function<void(int col, db::Field* field)> OnTitleBtnClick;
    std::function<void()> OnEndScroll;
    std::function<void()> OnDblClick;
    std::function<void(bool rightButton)> OnMouseUp;
    std::function<void(int col, int width)> OnColumnResized;
    // After the user dragged the rows to a new RowsHeight (RowResize).
    std::function<void()> OnRowResized;
    // A double click on the title of column `col` (in place of OnDblClick).
    std::function<void(int col, db::Field* field)> OnTitleBtnDblClick;
    // A right click on the top-left cell with TitleArrow, before TitlePopup
    // opens at the pointer.
    std::function<void()> OnTitleArrowMenuEvent;
    QPointer<QMenu> TitlePopup; // not owned
    // Whether a whole-number field shows and edits as a check box (with
    // BooleanEditor): 0 unchecked, any other value checked.
    std::function<bool(const db::Field&)> IsBooleanField;
    // The value list of column `col`: the texts shown and the key stored for
    // each; false when the column has none (it then edits as text, or with
    // its pick list).
    std::function<bool(int col, std::vector<std::string>& items, std::vector<db::Value>& keys)>
        LookupList;
    // The text the in-place editor starts with (default: the cell's text).
    std::function<std::string(const TGridColumn&, const db::Value&)> EditText;
    // The edit mask of column `col` ("mask;save literals;blank", empty for
    // none): the in-place editor shows the text in the mask, types over its
    // positions and refuses to end with an invalid text.
    std::function<std::string(int col)> EditMaskOf;
    // Whether the field of column `col` takes a character (a whole code
    // point; default: every one); refused characters beep when BeepOnError.
    std::function<bool(int col, char32_t c)> AcceptsChar;
    // Reads `text` as the field's value without writing it: throws the
    // field's refusal (default: every text is taken). A pasted text is
    // checked whole through it before the editor takes it.
    std::function<void(const db::Field&, const std::string&)> CheckCellText;
    // The external editor of column `col` (a date picker, say), placed over
    // the cell being edited in place of the in-place editor; null: none.
    // The grid takes the widget as a child of its viewport and hides it
    // when editing ends; the widget writes its field itself.
    std::function<QWidget*(int col)> EditControl;
    // Starts the in-place editor on the current cell (with `text` in place
    // of the field's text when `replace`).
    void ShowEditor(const std::string& text = {}, bool replace = false)
    {
        startEditor(text, replace);
    }

    // ---- state the table object reads -------------------------------------------------
    // The thumb is being dragged or a scroll-bar action is in progress.
    bool scrolling() const { return m_scrolling; }
    bool editorActive() const;
    // Writes the editor's text into the field and hides the editor; a
    // text that cannot be taken stays in its editor and is thrown as the
    // refusal of whatever would save or leave the record.
    void leaveEditorMode();
    // Hides the editor, dropping what it holds (the field gets back its
    // value from before the editor opened).
    void cancelEditorMode() { cancelEditor(); }
    // The selected column (index into the model's columns), -1 when none.
    int selectedColumn() const { return m_selectedCol; }
    void selectColumn(int col, bool focus);
    // The first record shown (1-based; 0 when empty).
    int topRecord() const { return m_topRec; }
    // Number of data rows that fit completely.
    int visibleRowCount() const;
    // The hint over viewport position `pos` with ShowTitleHint or
    // ShowCellHint: a title's field name, or the full text of a cell (or
    // title caption) that does not fit; empty for none. `timeoutMs` gets
    // how long it stays: at least 250 ms a character.
    std::string CellHint(const QPoint& pos, int* timeoutMs = nullptr) const;
    // How many records the last paint read from the dataset.
    int recordsReadByLastPaint() const { return m_recordsRead; }
    // The rows selected with Ctrl and Shift while MultiSelect is on.
    TBookmarkList& SelectedRows() { return m_selection; }
    const TBookmarkList& SelectedRows() const { return m_selection; }

    // ---- commands -----------------------------------------------------------------------
    // The dataset's records or current record changed: repaint and follow.
    void refresh();
    void SetBackgroundPicture(const std::string& fileName);
    // 0 none, 1 both, 2 vertical only, 3 horizontal only.
    void SetScrollBarMode(int mode);
    // Applies the column width rules and fitting for the current width.
    void layoutColumns();
    // Paints the whole grid into `painter` at 0,0 (what the host's paint
    // code and tests use).
    void paintGrid(QPainter& painter);
    // A title click on column `col` (index into the model's columns), as a
    // mouse release over a pressed title raises it.
    void DoTitleClick(int col, bool add);
    // The data row (1: the first shown) of the current record; 0 when the
    // dataset is empty or the record is out of view.
    int currentRow() const;
    // Scrolls so that the current record shows on data row `row` (1: the
    // first), as far as the records before and after it allow.
    void showCurrentOnRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // With dgTabs the grid keeps Tab and Shift+Tab for moving between cells.
    bool focusNextPrevChild(bool next) override;

private:
    struct Layout;
    struct Hit;
    Layout computeLayout() const;
    Hit hitTest(const QPoint& pos) const;
    void followCurrent();
    // The rows the records take: one more than the dataset's records while
    // a new record is inserted, which takes the row of its position and
    // moves the records from there one row down.
    int rowCount() const;
    // The dataset's record drawn in row `row` (1-based); 0 for the record
    // being inserted.
    int recordOfRow(int row) const;
    void updateScrollBars();
    // The last first-scrollable-column the horizontal scroll bar reaches.
    int lastLeftColumn() const;
    void startReadingKeys();
    void readKeysWhileIdle();
    void onVerticalAction(int action);
    void onHorizontalAction(int action);
    void endScroll();
    void moveBy(int distance);
    // Up or Down by one record, extending the multi-selection from its
    // anchor with Shift.
    void moveRow(int direction, bool extend);
    // Tab and Shift+Tab: the next or previous column, wrapping to the next
    // or previous record past the last or first one.
    void tabMove(bool forward);
    // The keyboard's clearing of the multi-selection (only with
    // ClearSelection); the Shift anchor is forgotten in any case.
    void clearSelectionByKey();
    // A left press on a data row with MultiSelect, after the move to it.
    void selectByMouse(Qt::KeyboardModifiers modifiers);
    // Whether a data cell is drawn highlighted: the current cell (the
    // current row with dgRowSelect) while the selection shows, or any cell
    // of a row in the multi-selection.
    bool highlightCell(int col, int recNo, bool current, bool showSelection) const;
    // A record may be inserted or appended from the keyboard.
    bool canInsertByKey() const;
    // Opens the current cell's editor; with `typeOver` the key about to be
    // sent to it types over the cell's value (its text selected, a date
    // typed anew).
    void startEditor(const std::string& initial, bool replace, bool typeOver = false);
    // A key typed on a cell without an open editor: the editor opens and
    // the key goes to it (typeOver).
    void typeOver(QKeyEvent* event);
    // The widget of the open editor that takes the keys; null when none.
    QWidget* keyTarget() const;
    // The one path of every key typed into an open editor of the grid (the
    // in-place editor, a list's editor, a placed control): Tab, Escape and
    // Enter end the editing as the grid's keys; a character the field does
    // not take is refused; then the mask, the list's type-ahead or the
    // control types it. True when the key was taken.
    bool editorKeyPress(QObject* watched, QKeyEvent* event);
    // Whether the field of column `col` takes the typed characters: those
    // a number can be written with in number fields (digits, signs, the
    // decimal separator and an exponent: the whole text is read when the
    // editing ends, and refused there unless it is one number of the
    // field's kind), narrowed by AcceptsChar.
    bool acceptsTyped(int col, const QString& text) const;
    // The field's value from before the editor opened is put back (Escape).
    void restoreEditedField();
    // The editor's text changed: the record goes into Edit state as soon
    // as the text differs from the field's.
    void editorTextChanged(const QString& text);
    // The editor lost the focus to something outside the grid: its text
    // goes into the record.
    void editorFocusLost(QObject* editor, QEvent* event);
    // Writes the editor's text into the field and hides the editor; the
    // grid takes the focus back with `focusGrid`. False, with the editor
    // still open, when the editor refuses its text (a typed date not on
    // the calendar): the grid then does not move.
    bool commitEditor(bool focusGrid = true);
    void cancelEditor();
    // Hides a shown external editor (and focuses the grid with
    // `focusGrid`); false when none was shown. Without `keepEdits` the
    // editing is cancelled.
    bool releaseExternal(bool focusGrid = true, bool keepEdits = true);
    // A placed external control lost the focus to something outside the
    // grid: it is released.
    void externalFocusLost(QEvent* event);
    // The current cell's rectangle in the viewport; empty when out of view.
    QRect currentCellRect() const;
    // Keeps a placed external control over the current cell.
    void placeExternal();
    // The column's external control (EditControl), null for none.
    QWidget* externalOf(int col) const;
    // The field of column `col` may be written from the grid.
    bool canWriteColumn(int col) const;
    // The mask of the in-place editor types a key; true when handled.
    bool maskKey(QKeyEvent* event, bool printable);
    // Pasted or dropped text put into `editor` as one text: taken whole or
    // refused whole (an error naming the text as pasted), the editor and
    // the field keeping what they held.
    void typePasted(QObject* editor, const QString& text);
    // Whether the ValidChars of column `col` take every character of `text`.
    bool validCharsTake(int col, const QString& text) const;
    // The mouse's paths of text into a line editor (its menu's Paste, the
    // middle button, a drop) sent to typePasted; true when taken.
    bool lineEditorPaste(QLineEdit* line, QEvent* event);
    void toggleBoolean(db::Field& field);
    // ---- check boxes, type-ahead, title and row mouse work (vel_db_grid_input.cpp)
    // The field shows and edits as a check box: a Boolean field with
    // BooleanEditor, or a whole-number field that IsBooleanField accepts.
    bool isCheckBoxField(const db::Field& field) const;
    // A key typed on a check box cell: Backspace, "-" and "0" clear it, "+"
    // and "1" set it, a blank toggles it; other keys do nothing.
    void checkBoxKey(db::Field& field, QChar key);
    // Sets a check box field to `on` (true/false, or 1/0 for whole numbers).
    void setCheckBox(db::Field& field, bool on);
    // Type-ahead of the value-list or pick-list editor; true when handled.
    bool comboKey(QKeyEvent* event);
    // Type-ahead in a value list or pick list: `key` is the typed character
    // (backspace as '\b'); true when it was taken.
    bool typeAhead(QChar key);
    // In float fields "," and "." are typed as the decimal separator.
    QString localDecimalText(int col, const QString& text) const;
    // The column the title press at `pos` sizes (near a title's right edge
    // that column, near its left edge the one before it); -1 for none.
    int sizingColumnAt(const QPoint& pos) const;
    // The data row whose bottom line `pos` is on, in the indicator column
    // with RowResize; -1 for none.
    int sizingRowAt(const QPoint& pos) const;
    // A right click on the top-left cell with TitleArrow; false when the
    // press was no such click.
    bool titleArrowPress(QMouseEvent* event);
    // Moving a column by its title: started by a press, ended by the
    // release of the same button over the new place.
    void startColumnMove(int col, Qt::MouseButton button);
    void endColumnMove(const QPoint& pos);
    // Moves scrollable column `from` to the place of scrollable column `to`
    // (indexes into the model's columns).
    void moveColumn(int from, int to);
    bool canEditColumn(int col) const;
    std::string textOf(const TGridColumn& column, const db::Value& value) const;

    void paintLines(gui::Canvas& c, const Layout& l);
    void paintTitles(gui::Canvas& c, const Layout& l);
    void paintTitle(gui::Canvas& c, int col, const gui::CanvasRect& r);
    void paintRows(gui::Canvas& c, const Layout& l);
    void paintIndicator(gui::Canvas& c, const gui::CanvasRect& r, bool current);
    void paintCell(gui::Canvas& c, const gui::CanvasRect& r, int col, int gridRow,
        const db::Value& v, bool highlighted);
    // Fills a cell plainly, with the background picture or with a gradient
    // from `top` to `bottom`, and leaves the brush clear for the text.
    void fillCell(
        gui::Canvas& c, const gui::CanvasRect& r, Color top, Color bottom, bool highlighted);
    // The picture a blob field holds, fitted into the cell; an empty cell
    // when the value holds none.
    void drawBlobPicture(gui::Canvas& c, const gui::CanvasRect& r, const db::Value& v);
    // Copies the background picture's tile under `r` (opacity 255) or
    // blends it over what is there.
    void drawBackground(gui::Canvas& c, const gui::CanvasRect& r, int opacity);

    TVelGridModel& m_model;
    int m_topRec = 0;
    int m_leftCol = 0; // first scrollable visible column shown (index into the scrollable list)
    int m_selectedCol = -1;
    bool m_scrolling = false;
    int m_recordsRead = 0;
    // Colours the display shows, read at the start of each paint.
    int m_screenColors = 0;
    // Title button tracking.
    int m_pressedTitle = -1;
    bool m_pressedOver = false;
    // Column sizing.
    int m_sizingCol = -1;
    int m_sizingStartX = 0;
    int m_sizingStartWidth = 0;
    int m_lastTitleClicked = -1;
    // Row sizing: the row being dragged and its top.
    int m_sizingRow = -1;
    int m_sizingRowTop = 0;
    // Column moving by the title: the column and the button that moves it.
    int m_movingCol = -1;
    Qt::MouseButton m_movingButton = Qt::NoButton;
    // The type-ahead text of a value list.
    std::string m_typeAhead;
    // Multi-selection and the anchor of its Shift+Up/Down extension.
    TBookmarkList m_selection;
    db::Bookmark m_anchor;
    bool m_selecting = false;
    std::unique_ptr<QLineEdit> m_editor;
    std::unique_ptr<QComboBox> m_combo;
    // The list's line editor, held apart from the list: its events still
    // reach the grid's filter while the list itself is being destroyed.
    QPointer<QObject> m_comboLine;
    QPointer<QWidget> m_external;
    // The record the open editor was opened on (and whether it was a new
    // record): its text goes into that record and into no other.
    db::Bookmark m_editorRecord;
    bool m_editorInserting = false;
    // The open editor's record is no longer the current one.
    bool editorRecordLeft() const;
    std::vector<db::Value> m_comboKeys;
    bool m_comboLookup = false;
    // The in-place editor's mask and the text it started with.
    EditMask m_mask;
    std::string m_editorStart;
    // The field the open editor edits and its value when it opened.
    db::Field* m_editedField = nullptr;
    std::unique_ptr<db::Value> m_editedStart;
    struct Background;
    std::unique_ptr<Background> m_background;
    QTimer* m_keyReader = nullptr; // child: fires while the event loop is idle
};

} // namespace omx::controls
