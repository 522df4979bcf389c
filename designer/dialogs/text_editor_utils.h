#pragma once

// What the editors of text objects share: the conditional formatting block
// and its reading from and writing to a text object, and the checks of what
// the author types, made with the report engine's own reading of texts.

#include "base/color.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;

namespace omx::report
{
class TfrMemoView;
struct ExpressionFault;
} // namespace omx::report

namespace omx::designer
{

// A text object's conditional formatting besides its condition.
struct HighlightBlock {
    std::int16_t FontStyle = 2; // 1 italic, 2 bold, 4 underline
    Color FontColor = clBlack;
    Color FillColor = clWhite; // ColorNone for none
    bool operator==(const HighlightBlock&) const = default;
};

// Where a text object's text cannot be read: a "[" whose block is not
// closed. nullopt when every block is closed.
std::optional<report::ExpressionFault> CheckFieldText(const std::string& text);
// Where a formula cannot be read as one expression (the part before a "|"
// is the expression, the rest its format).
std::optional<report::ExpressionFault> CheckFormulaText(const std::string& text);
// Where a condition (a highlight's, a group's) cannot be read: the whole
// text is one expression, read as the report engine reads it when it prints
// (its reader, precedence and what it refuses before any name has a value).
std::optional<report::ExpressionFault> CheckConditionText(const std::string& text);
// Where a text object's text holds a character that its character set
// `charset` cannot hold (its lines are stored in that set's code page), with
// a message naming the object.
std::optional<report::ExpressionFault> CheckCharacterSet(
    const std::string& text, int charset, const std::string& objectName);

std::string withoutCarriageReturns(std::string text);
// The text position (UTF-16) of a byte offset of the UTF-8 text.
int textPosition(const std::string& text, std::size_t offset);
// Shows where `text` cannot be read in `label`: line and column when
// `multiLine`, else the column.
void showFault(
    QLabel* label, const std::string& text, const report::ExpressionFault& fault, bool multiLine);

// The conditional formatting of a text object, to and from the editors.
void readHighlight(const report::TfrMemoView& view, HighlightBlock& block, std::string& condition);
bool highlightDiffers(
    const report::TfrMemoView& view, const HighlightBlock& block, const std::string& condition);
void writeHighlight(
    report::TfrMemoView& view, const HighlightBlock& block, const std::string& condition);

} // namespace omx::designer
