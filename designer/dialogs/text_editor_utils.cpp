/*
 * Helpers shared by the editors of text objects: checks of typed text, the placing of a fault in
 * the Qt widgets, and the copying of conditional formatting. Each check returns nullopt when the
 * text can be read, and otherwise an ExpressionFault whose offset counts bytes of the UTF-8 text.
 * textPosition and showFault turn that byte offset into a cursor position and into line and column
 * numbers. readHighlight, highlightDiffers and writeHighlight move a TfrMemoView's four highlight
 * members to and from a HighlightBlock plus a condition string.
 */
#include "designer/dialogs/text_editor_utils.h"

#include "designer/core/designer_document.h"
#include "report/expr/expr_parser.h"
#include "report/model.h"

#include <QLabel>
#include <QLayout>
#include <QObject>
#include <QString>

#include <algorithm>

namespace omx::designer
{

using report::ExpressionFault;

std::string withoutCarriageReturns(std::string text)
{
    // Every "\r" is dropped, so "a\r\nb" becomes "a\nb", which matches the line breaks that Qt
    // text boxes return.
    std::erase(text, '\r');
    return text;
}

// The text position (UTF-16) of a byte offset of the UTF-8 text.
int textPosition(const std::string& text, std::size_t offset)
{
    // Counts the UTF-16 units of the text before the offset, clamped to the text's end. For "é["
    // at byte offset 2 the result is 1.
    return int(QString::fromStdString(text.substr(0, std::min(offset, text.size()))).size());
}

void showFault(QLabel* label, const std::string& text, const ExpressionFault& fault, bool multiLine)
{
    const int pos = textPosition(text, fault.offset);
    const std::string before = text.substr(0, std::min(fault.offset, text.size()));
    const int line = int(std::count(before.begin(), before.end(), '\n')) + 1;
    const auto lastBreak = before.rfind('\n');
    const int column
        = textPosition(
              before.substr(lastBreak == std::string::npos ? 0 : lastBreak + 1), std::string::npos)
        + 1;
    const QString where = multiLine ? QObject::tr("Line %1, column %2").arg(line).arg(column)
                                    : QObject::tr("Column %1").arg(pos + 1);
    label->setText(where + ": " + QString::fromStdString(fault.message));
    label->show();
    // The dialog grows to hold the lines the fault adds (wrapped lines are
    // no part of its minimum size), so no row below it is cut off.
    QWidget* window = label->window();
    if (QLayout* layout = window->layout()) {
        // The layout is activated so that its size takes in the label's new text before the needed
        // height is read.
        layout->activate();
        const int needed = layout->hasHeightForWidth()
            ? layout->totalHeightForWidth(window->width())
            : layout->totalSizeHint().height();
        if (window->height() < needed)
            window->resize(window->width(), needed);
    }
}

std::optional<ExpressionFault> CheckFieldText(const std::string& text)
{
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find('[', pos);
        // A "[" in the last position starts nothing.
        if (open == std::string::npos || open + 1 >= text.size())
            return std::nullopt;
        bool closed = false;
        const std::size_t end = report::FindBracketEnd(text, open, &closed);
        if (!closed)
            return ExpressionFault { open, "Missing closing bracket" };
        // The next search starts where this block ends, so a "[" inside a closed block is not
        // checked again.
        pos = end;
    }
}

std::optional<ExpressionFault> CheckFormulaText(const std::string& text)
{
    const auto bar = text.find('|');
    // For "SUM([x])|#,##0" only "SUM([x])" is checked. Because the prefix starts at 0, fault
    // offsets also hold for the whole text.
    return report::TfrParser::CheckExpression(
        std::string_view(text).substr(0, bar == std::string::npos ? text.size() : bar));
}

std::optional<ExpressionFault> CheckConditionText(const std::string& text)
{
    return report::TfrParser::CheckExpression(text);
}

std::optional<ExpressionFault> CheckCharacterSet(
    const std::string& text, int charset, const std::string& objectName)
{
    auto fault = CheckCharsetText(text, charset, objectName);
    if (!fault)
        return std::nullopt;
    return ExpressionFault { fault->offset, fault->message };
}

// The conditional formatting of a text object, to and from the editors.
void readHighlight(const report::TfrMemoView& view, HighlightBlock& block, std::string& condition)
{
    block.FontStyle = view.HighlightStyle;
    block.FontColor = view.HighlightFontColor;
    block.FillColor = view.HighlightFillColor;
    condition = view.HighlightCondition;
}

bool highlightDiffers(
    const report::TfrMemoView& view, const HighlightBlock& block, const std::string& condition)
{
    HighlightBlock old;
    std::string oldCondition;
    readHighlight(view, old, oldCondition);
    // Compares the view's current values, read into a fresh block, with the edited ones through
    // the defaulted ==.
    return !(old == block) || oldCondition != condition;
}

void writeHighlight(
    report::TfrMemoView& view, const HighlightBlock& block, const std::string& condition)
{
    view.HighlightStyle = block.FontStyle;
    view.HighlightFontColor = block.FontColor;
    view.HighlightFillColor = block.FillColor;
    view.HighlightCondition = condition;
}

} // namespace omx::designer
