#pragma once

#include "db/field.h"
#include "db/value.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace omx::db
{

// The outcome of one executed statement: its columns and a forward-only
// stream of rows (none for a command), and the rows it changed.
// A Result belongs to the Connection that made it and must not outlive it.
// A Dataset can take it over (Dataset::adopt).
class Result
{
public:
    virtual ~Result() = default;

    // Columns of the rows; empty for a statement that returns no rows.
    virtual const std::vector<FieldDescription>& columns() const = 0;
    bool hasRows() const { return !columns().empty(); }

    // Moves to the next row; false when there are no more (and for commands).
    virtual bool next() = 0;
    // The current row's value of column `index` (0-based). Valid after next()
    // answered true, until the following next().
    virtual const Value& value(int index) const = 0;
    // The whole current row.
    std::vector<Value> row() const;
    // The whole current row, moved out where the result can (the current
    // row's values are unspecified afterwards). For readers that keep rows.
    virtual std::vector<Value> takeRow() { return row(); }
    // Stores the current row's value of column `index` into `into`, reusing
    // the storage `into` holds where the result can (the result's own value
    // of that column is unspecified afterwards): for readers that keep
    // values one by one, without a row of their own.
    virtual void readValueInto(int index, Value& into) { into = value(index); }

    // Rows inserted, updated or deleted by a command; -1 when unknown or for
    // a query.
    virtual std::int64_t rowsAffected() const = 0;
};

// A Result whose rows are held in memory; what procedures return and what
// tests build by hand.
class MemoryResult : public Result
{
public:
    MemoryResult(std::vector<FieldDescription> columns, std::vector<std::vector<Value>> rows,
        std::int64_t rowsAffected = -1);
    const std::vector<FieldDescription>& columns() const override { return m_columns; }
    bool next() override;
    const Value& value(int index) const override;
    std::int64_t rowsAffected() const override { return m_rowsAffected; }
    // Gives up the rows not yet read (used when a dataset adopts the result).
    std::vector<std::vector<Value>> takeRemainingRows();

private:
    std::vector<FieldDescription> m_columns;
    std::vector<std::vector<Value>> m_rows;
    std::size_t m_next = 0;
    std::int64_t m_rowsAffected;
};

} // namespace omx::db
