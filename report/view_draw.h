#pragma once

// Shared pieces of report object drawing: the services a running report
// lends to drawing and text evaluation, the designer's band colour and the
// frame pen.

#include "base/color.h"

#include <string>
#include <string_view>

namespace omx::db
{
class Field;
} // namespace omx::db

namespace omx::gui
{
class Canvas;
} // namespace omx::gui

namespace omx::report
{

class TfrPage;
class TfrView;

// What object drawing and text evaluation need of the running report.
// A build passes its implementation in its ViewContext; without one, texts
// are taken as they stand, highlight conditions never hold and no object is
// bound to a field.
class ReportViewServices
{
public:
    virtual ~ReportViewServices() = default;
    // One formula line evaluated to its text ("expression|format").
    virtual std::string CalcExpressionText(std::string_view text) = 0;
    // Every bracket block of the text replaced by its value.
    virtual void ExpandBracketExpressions(std::string& text) = 0;
    // True when the condition's value is not 0. Throws on an error.
    virtual bool ConditionHolds(const std::string& condition) = 0;
    // The field the object is bound to (its DataSet and DataField), or
    // nullptr.
    virtual const db::Field* BoundField(const TfrView& view) = 0;
};

// The fill of band objects in the designer (a designer setting).
extern Color BandColour;

// Widths below 2 set the pen's colour and width; wider ones a geometric
// solid pen with flat ends and mitred joins.
void SetFramePen(gui::Canvas& canvas, int width, Color color);

} // namespace omx::report
