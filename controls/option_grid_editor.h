#pragma once

// The option grid's in-place editor and its drop-down list. The editor
// takes the edit style of the row it edits: a drop-down button with a pick
// list, a button that asks the grid's owner to edit the value (one, or two
// for the colours of a gradient), a Yes/No check box, and a colour or
// gradient swatch in front of the text. Pick-list items may hold a shown
// part and further parts after "~"; the list shows and writes the shown part.

#include "base/color.h"
#include "base/font_spec.h"
#include "controls/value_list_strings.h"

#include <QLineEdit>
#include <QListWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace omx::controls
{

class TTessaryPropertyGrid;

// How the option grid reads the values it draws and switches: yes words,
// colour and colour-pair texts, font texts. The deliverable that shows the
// grid installs its option-text conventions; until then no text reads as
// yes, colours read as white and font texts change nothing.
struct OptionValueTexts {
    std::function<bool(std::string_view)> isYes;
    // False with `color` untouched when the text names no colour.
    std::function<bool(std::string_view, Color&)> textToColor;
    // The two colours of a gradient text, `default1`/`default2` for parts
    // that do not read.
    std::function<void(std::string_view, Color&, Color&, Color default1, Color default2)>
        textToColorPair;
    std::function<void(std::string_view, FontSpec&)> textToFont;
};
void InstallOptionValueTexts(OptionValueTexts texts);
const OptionValueTexts& optionValueTexts();

bool OptionIsYes(std::string_view text);
// The colour of a colour text; white for the no-colour value and for texts
// that name none.
Color OptionColor(std::string_view text);
// The two colours of a colour-pair text (white and white by default; the
// no-colour value counts as white).
void OptionColorPair(std::string_view text, Color& color1, Color& color2);
// The Yes/No switch of boolean rows: a yes word becomes string 101 ("No"),
// any other text string 100 ("Yes").
std::string SwitchedYesNo(std::string_view text);

// ---- drawing shared by the editor and the grid's cells ------------------------

// A 13 x 13 check box at area.left + 3, vertically at height / 2 - 6.
void DrawOptionCheckGlyph(QPainter& p, const QRect& area, bool checked);
// A 13 x 13 swatch at the same place: solid for equal colours, else a
// vertical two-colour gradient with `color1` at the bottom; black outline.
void DrawOptionSwatch(QPainter& p, const QRect& area, Color color1, Color color2);
// A drop-down button face with its arrow.
void DrawOptionDropButton(QPainter& p, const QRect& rect, bool enabled, bool pressed);

// The width of the editor's buttons: the system's vertical scroll-bar width.
int OptionButtonWidth();

class TCustomInplaceEdit;

// The drop-down list of the editor: a tool window shown without activation,
// owner-drawn with fixed item height; typed characters search the items.
class TPopupListbox : public QListWidget
{
public:
    explicit TPopupListbox(TCustomInplaceEdit* editor);

    void setItemTexts(const std::vector<std::string>& items);
    std::vector<std::string> itemTexts() const;
    int itemHeight() const;
    // The time in milliseconds that the typing search reads (replaceable).
    std::function<std::int64_t()> Clock;
    const PickListSearch& search() const { return m_search; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TCustomInplaceEdit* m_editor;
    PickListSearch m_search;
};

class TCustomInplaceEdit : public QLineEdit
{
public:
    // `grid` owns the editor; the editor is placed inside its viewport.
    explicit TCustomInplaceEdit(TTessaryPropertyGrid& grid);
    ~TCustomInplaceEdit() override;

    // Loads the style, text, mask and limit of the grid's current cell.
    void UpdateContents();
    // The editor's value: the edit text read through the edit mask.
    std::string valueText() const;
    // Raises, with the cursor at the position to mend, when the text does
    // not fill the edit mask.
    void checkMask();

    TEditStyleEx editStyle() const { return m_editStyle; }
    // The pick list while the row's style is esPickList, else null.
    TPopupListbox* activeList() const { return m_activeList; }
    // The pick list, created on first use.
    TPopupListbox& pickList();
    bool listVisible() const { return m_listVisible; }
    bool tracking() const { return m_tracking; }
    bool pressed() const { return m_pressed; }
    // The last press of a gradient editor was on its right-hand button.
    bool secondButton() const { return m_secondButton; }
    int dropDownRows() const { return m_dropDownRows; }
    void setDropDownRows(int rows) { m_dropDownRows = rows; }

    // The button area of the current style (empty for esSimple).
    QRect buttonArea() const;
    // The rectangle the text is laid out in.
    QRect textArea() const;

    void DoEditButtonClick();
    // Enter, Escape and Alt+Up/Down for the drop-down; true when consumed.
    bool DoDropDownKeys(int key, Qt::KeyboardModifiers modifiers);
    void LoadPickList();
    void DropDown();
    void CloseUp(bool accept);

    // The fill of the pick list for a grid cell and the edit-button event.
    std::function<void(int col, int row, std::vector<std::string>& items)> FillPickList;
    std::function<void()> OnEditButtonClick;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTextArea();
    void switchYesNo();
    void writeShownItem(const std::string& item);
    void updatePressed(const QPoint& point);
    bool hasEditButton() const;
    void cycleDoubleClick();
    void stopTracking();

    TTessaryPropertyGrid& m_grid;
    std::string m_lastPaintedText;
    std::unique_ptr<TPopupListbox> m_pickList;
    TPopupListbox* m_activeList = nullptr;
    TEditStyleEx m_editStyle = esSimple;
    int m_dropDownRows = 8;
    bool m_listVisible = false;
    bool m_tracking = false;
    bool m_pressed = false;
    bool m_secondButton = false;
    bool m_pickListLoaded = false;
    std::string m_editMask;
};

} // namespace omx::controls
