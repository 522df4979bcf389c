#pragma once

// The base of every frame in the action editor's stack, and the registry
// that says which class shows each frame kind of the layout table
// (action_layout.h). A frame is made for one FrameSpec, opened once with the
// texts of the parameters it shows and read once by the write-back.
//
// Adding a frame kind: name it in FrameKind (action_layout.h), derive from
// TEditorFrame in a file of its own, and register it in frame_registry.cpp;
// only a kind whose parameters are stored in another form than it shows
// them needs a rule in the session (editor_session.cpp). Kinds without a
// class of their own are shown by TPlainTextFrame (one line per parameter,
// written back unchanged), so every action opens whatever frames exist. A
// frame sees the dialog only as its FrameHost.

#include "action_editor/action_layout.h"
#include "action_editor/editor_session.h"
#include "action_editor/frame_host.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;

namespace omx::gui
{
class TVelHeadPanel;
struct TGlyphBitmap;
} // namespace omx::gui

namespace omx::editor
{

class TEditorFrame : public QWidget
{
public:
    TEditorFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    const FrameSpec& spec() const { return m_spec; }
    FrameKind kind() const { return m_spec.kind; }
    // The dialog as the frame sees it, and the editor's session.
    FrameHost& host() const { return m_host; }
    EditorSession& session() const { return m_host.session(); }

    // Shows the parameters: texts[i] is parameter spec().params[i] as the
    // session reads it for the kind (else as the host stores it, double
    // quotes as "[#34]"); frames whose text is SQL, a query, options, a
    // connection or field definitions decode it.
    virtual void open(const std::vector<std::string>& texts) = 0;
    // The texts written back on OK, one per spec().params entry, encoded as
    // the host stores them.
    virtual std::vector<std::string> texts() = 0;

    // The lists a table selector in the slot before keeps filled (null when
    // the frame has none): the field box of a field selector, query frame or
    // sort frame; the table box of an SQL editor, table-field selector or
    // master-detail frame; the list of a field list or field picker.
    virtual QComboBox* linkedFieldBox() { return nullptr; }
    virtual QComboBox* linkedTableBox() { return nullptr; }
    virtual QListWidget* linkedFieldList() { return nullptr; }
    // The table selector refilled one of the lists above.
    virtual void linkedContentsChanged() { }
    // Called when the frame before this one is not a table selector, so
    // that frames can chain their boxes to it (table-field selectors).
    virtual void linkAfter(TEditorFrame& previous) { (void)previous; }
    // Asked before the write-back on OK: false refuses OK (the frame has
    // told the author why and taken the focus).
    virtual bool acceptOk() { return true; }
    // The frame's design width, which may widen the dialog; its height in
    // the stack is its height after open().
    virtual int designWidth() const { return m_designWidth; }

    // The captioned section that fills the frame (null for frames without one).
    gui::TVelHeadPanel* header() const { return m_header; }

protected:
    // The frame's design size (width may widen the dialog; height is its
    // height in the stack).
    void setDesignSize(int width, int height);
    // Makes the frame's header (MakeHeader), which then follows its size.
    gui::TVelHeadPanel* makeHeader(const std::string& caption, const std::string& subCaption);
    // Places the controls for the frame's current size (after the header
    // was sized).
    virtual void arrange() { }
    void resizeEvent(QResizeEvent* event) override;

    gui::TVelHeadPanel* m_header = nullptr;

private:
    FrameHost& m_host;
    FrameSpec m_spec;
    int m_designWidth = 441;
};

// Creates the frame for `spec`, a child of `parent`.
using FrameFactory
    = std::function<TEditorFrame*(FrameHost& host, const FrameSpec& spec, QWidget* parent)>;
// The class registered for the kind, else TPlainTextFrame.
TEditorFrame* CreateFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);
// Whether a class of its own shows the kind (false: the plain text frame).
bool HasFrameClass(FrameKind kind);

// ---- pieces the frames share ------------------------------------------------------------

// The captioned section of a frame: a header panel filling `frame`, with
// the caption and the subcaption in parentheses.
gui::TVelHeadPanel* MakeHeader(
    QWidget* frame, const std::string& caption, const std::string& subCaption, int borderWidth = 1);
// Lets every one-line box under `root` that has no limit of its own hold a
// text of any length (the class library's boxes stop at 32,767 characters
// and would cut a longer parameter without a word).
void LiftLengthLimits(QWidget* root);
// Keeps the text typed into every editable box under `root` as typed: the
// combo box takes a typed text that names an item (letters compared without
// case) as a choice of that item when its line loses the focus or Enter is
// pressed, and writes the item's text over the author's. Only choices from
// the list (or with the arrow keys) choose. The Return or Enter that chose
// in a box's open list chooses only: it never goes on to press the dialog's
// default button.
void KeepTypedComboTexts(QWidget* root);
// Replaces the items of an editable box, keeping the text it shows.
void RefillCombo(QComboBox* box, const std::vector<std::string>& items);
// Whether `text` is one of the box's items, letters compared without case
// as the box's own search does.
bool ComboHasItem(const QComboBox* box, const QString& text);

// A small flat button with a drawn glyph and a hint.
enum class ButtonGlyph { Variable, Refresh, Browse, FileOptions, Field, List, Position };
QWidget* MakeGlyphButton(
    QWidget* parent, ButtonGlyph glyph, const std::string& hint, std::function<void()> onClick);
// A glyph button's bitmap made from a picture with alpha.
gui::TGlyphBitmap ButtonGlyphBitmap(const QImage& picture);
// The warning glyph's picture (also drawn by the head panels).
QPixmap WarningPixmap();

} // namespace omx::editor
