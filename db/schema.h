#pragma once

#include "db/field.h"

#include <cstdint>
#include <string>
#include <vector>

namespace omx::db
{

// Schema lists as a Connection reports them. System tables are never listed.

struct TableInfo {
    std::string name;
    std::string schema; // owner or schema; empty where the database has none
    bool isView = false;
};

struct ColumnInfo {
    std::string name;
    int ordinal = 0; // 1-based position in the table
    FieldType type = FieldType::Unknown;
    std::string typeName; // as declared or as the driver names it ("VARCHAR(40)", "int4")
    int size = 0; // characters or bytes; 0 when unbounded
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool hasDefault = false;
    std::string defaultValue; // the default as SQL text ("0", "'abc'", "CURRENT_TIMESTAMP")
    bool autoIncrement = false;
    bool primaryKey = false;
};

struct IndexInfo {
    std::string name;
    std::vector<std::string> columns; // in key order
    bool unique = false;
    bool primary = false;
};

struct ProcedureInfo {
    std::string name;
    std::string schema;
};

// Parameter directions, in the class library's order (index 0 to 4).
enum class ParameterDirection : std::uint8_t { Unknown, Input, Output, InputOutput, ReturnValue };

struct ProcedureParameterInfo {
    // As the driver reports it, including any prefix such as "@"; an
    // unnamed return value is "RETURN_VALUE".
    std::string name;
    int ordinal = 0; // 0 for a return value, else 1-based
    FieldType type = FieldType::Unknown;
    std::string typeName;
    ParameterDirection direction = ParameterDirection::Unknown;
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool isArray = false; // an array of values (PostgreSQL's integer[], ...)
    bool isUnsigned = false; // an unsigned whole number (MariaDB's INT UNSIGNED, ...)
};

} // namespace omx::db
