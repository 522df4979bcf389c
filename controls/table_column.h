#pragma once

#include <string>

namespace omx::db
{
class Field;
} // namespace omx::db

namespace omx::controls
{

// One column as a table shows it: the grid's column when a grid is
// attached, else one per dataset field in field order. The field belongs to
// the table's dataset and lives until that dataset reopens.
struct TableColumn {
    db::Field* field = nullptr; // null for a column without a field
    std::string title; // the title caption (the field name by default)
    bool visible = true;
};

} // namespace omx::controls
