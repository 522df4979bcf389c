#pragma once

#include <string>

// What the designer's document tells the widgets over it, apart from the
// document itself, so that the property dialogs' seam reaches the status
// line without the document's header.

namespace omx::designer
{

class DesignerDocument;

// What the document tells the widgets over it. Every call is a notice;
// the default does nothing.
class DesignerView
{
public:
    virtual ~DesignerView() = default;
    // Another page is shown, or the page's size or margins changed.
    virtual void pageShown() { }
    // The objects changed: the page is drawn again.
    virtual void repaintPage() { }
    // The selection changed: marks, palettes and command states follow.
    virtual void selectionChanged() { }
    virtual void pageTabsChanged() { }
    // Undo or Redo became available or not; Modified changed.
    virtual void commandStatesChanged() { }
    virtual void titleChanged() { }
    virtual void statusText(const std::string& text) { (void)text; }
    // The design connection was opened (true) or closed.
    virtual void statusConnection(bool connected) { (void)connected; }
    // The warning beep of a move that was taken back.
    virtual void beep() { }
};

// The view `document` tells (DesignerDocument::view()).
DesignerView& ViewOf(DesignerDocument& document);

} // namespace omx::designer
