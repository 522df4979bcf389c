/*
 * Builds and inspects documents for the designer tests: it creates report objects on the current
 * page, selects them by name, lists their names and saves the report to bytes.
 */
#include "tests/designer/designer_test_support.h"

#include "base/byte_stream.h"
#include "report/report_file.h"

namespace omx::test
{

using designer::DesignerDocument;

report::TfrView& addObject(DesignerDocument& doc, int type, const std::string& name, int left,
    int top, int width, int height)
{
    auto view = doc.report().CreateView(type);
    view->Name = name;
    view->Left = left;
    view->Top = top;
    view->Width = width;
    view->Height = height;
    // The reference is taken before view is moved into the page's list, which then holds the
    // object the caller gets back.
    auto& ref = *view;
    doc.page().Objects.push_back(std::move(view));
    return ref;
}

report::TfrBandView& addPartition(
    DesignerDocument& doc, int bandType, const std::string& name, int top, int height)
{
    // The gtBand object is cast to a band view and spans the page's full width, from left 0 to
    // Pgw.
    auto& band = static_cast<report::TfrBandView&>(
        addObject(doc, report::gtBand, name, 0, top, doc.page().PrnInfo.Pgw, height));
    band.SetBandType(bandType);
    return band;
}

void selectOnly(DesignerDocument& doc, const std::vector<std::string>& names)
{
    // The selection is cleared first so that only named objects end up selected; every object
    // carrying a listed name is selected.
    doc.clearSelection();
    for (auto& view : doc.page().Objects)
        for (const auto& name : names)
            if (view->Name == name)
                doc.setSelected(*view, true);
}

std::vector<std::string> objectNames(const DesignerDocument& doc)
{
    std::vector<std::string> names;
    for (const auto& view : doc.page().Objects)
        names.push_back(view->Name);
    return names;
}

std::vector<std::uint8_t> reportBytes(DesignerDocument& doc)
{
    MemoryStream out;
    doc.report().SaveToStream(out);
    return out.data();
}

} // namespace omx::test
