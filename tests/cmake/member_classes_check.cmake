# Which classes a source defines members of, as the single-copy check reads
# them (cmake/SourceCheck.cmake): out-of-line definitions at column 0, with
# or without namespaces, constructors, destructors and operators; never
# calls inside functions, comments, preprocessor lines, free functions or
# qualified return types.
include(${SOURCE_CHECK})
file(MAKE_DIRECTORY ${WORK})
set(_source ${WORK}/sample.cpp)
file(WRITE ${_source} [=[
#include "plugin/core/database/ado_table_form.h"
// Comment::about(a definition)
namespace omx::plugin
{
std::string TADOTableForm::GetRowHeight() const
{
    return Other::call(1);
}
void ShowGrid(TADOTableForm& table, const std::string& name)
{
    Helper::run(table);
}
TableGridWindow::TableGridWindow(TADOTableForm& table)
    : m_table(table)
{
}
TableGridWindow::~TableGridWindow() = default;
bool Canvas::operator==(const Canvas& other) const { return true; }
std::vector<db::Field*> omx::db::Dataset::fields() { return {}; }
TADOTableForm::Private& TableFormAccess::d(TADOTableForm& t) { return *t.d; }
int db::freeFunction(int x) { return x; }
db::Value valueOf(const std::string& text);
static_assert(Limits::check(3));
return Never::this(1);
} // namespace omx::plugin
]=])
_ombrexa_member_classes(${_source} _classes)
list(SORT _classes)
set(_expected Canvas Dataset TADOTableForm TableFormAccess TableGridWindow)
if(NOT _classes STREQUAL _expected)
  message(FATAL_ERROR "classes read: '${_classes}', expected '${_expected}'")
endif()
