/*
 * Supplies the whole-row copy that every Result gets, and an in-memory Result whose cursor m_next
 * counts the rows already handed out, so the current row sits at m_next - 1.
 */
#include "db/result.h"

#include <stdexcept>

namespace omx::db
{

std::vector<Value> Result::row() const
{
    std::vector<Value> r;
    const int n = static_cast<int>(columns().size());
    r.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        r.push_back(value(i));
    return r;
}

MemoryResult::MemoryResult(std::vector<FieldDescription> columns,
    std::vector<std::vector<Value>> rows, std::int64_t rowsAffected)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
    , m_rowsAffected(rowsAffected)
{
}

bool MemoryResult::next()
{
    // At the end m_next stays at the row count, so every later call answers false.
    if (m_next >= m_rows.size())
        return false;
    ++m_next;
    return true;
}

const Value& MemoryResult::value(int index) const
{
    if (m_next == 0 || m_next > m_rows.size())
        throw std::out_of_range("no current row");
    return m_rows[m_next - 1].at(static_cast<std::size_t>(index));
}

std::vector<std::vector<Value>> MemoryResult::takeRemainingRows()
{
    std::vector<std::vector<Value>> rest;
    // Otherwise the current row (m_next - 1) stays behind and only the later rows move out.
    if (m_next == 0)
        rest = std::move(m_rows);
    else
        rest.assign(std::make_move_iterator(m_rows.begin() + static_cast<long>(m_next)),
            std::make_move_iterator(m_rows.end()));
    m_rows.clear();
    m_next = 0;
    return rest;
}

} // namespace omx::db
