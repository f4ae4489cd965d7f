// Buffered record sets and the cursor over them.
#include "database_internal.h"

#include <limits>

using namespace keldb;

namespace {

// Every read failure in this file becomes a DatabaseError exception through this helper.
[[noreturn]] void ReadError(const std::string& text)
{
    throw CKELException(KELCode::DatabaseError, text);
}

// Checks that the 64-bit value fits T before casting. For example, 40000 requested as int16_t
// exceeds 32767, so it throws with the column name instead of wrapping.
template <typename T>
T Narrow(int64_t v, const std::string& column)
{
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        ReadError("value " + std::to_string(v) + " of column [" + column + "] is out of the range of the requested type");
    }
    return static_cast<T>(v);
}

// Empty and null read as 0.0. Date, R4 and R8 values pass their dblVal straight through as a date
// number. Text is parsed by StringToDate, and any other kind throws.
double DateTimeOf(const DBVariantValue& v)
{
    switch (v.vt) {
    case DBVT_EMPTY:
    case DBVT_NULL:
        return 0.0;
    case DBVT_DATE:
    case DBVT_R4:
    case DBVT_R8:
        return v.dblVal;
    case DBVT_BSTR:
        return CDBVariantHelper::StringToDate(v.strVal);
    default:
        ReadError("the value is not a date");
    }
}

// Runs a conversion of one cell; a failure names the column.
template <typename F>
auto Convert(const std::string& column, F f) -> decltype(f())
{
    // Only a CKELException is caught and rethrown with the column name prefixed; other exception
    // types pass through unchanged.
    try {
        return f();
    } catch (const CKELException& e) {
        ReadError("column [" + column + "]: " + e.GetDescription());
    }
}

// Splits the number into parts, zeroes the time fields and rebuilds the number with zero
// microseconds. So 45000.75 becomes 45000.0. A number outside the supported years throws from
// PartsFromDateNumber.
double DayOf(double dateNumber)
{
    KELDateParts p = PartsFromDateNumber(dateNumber);
    p.hour = p.minute = p.second = p.millisecond = 0;
    return DateNumberFromParts(p, 0);
}

}  // namespace

// Every row must have exactly one value per column, otherwise construction throws with the row
// index. The index maps lowercased names to positions, which makes lookups case-insensitive. For
// names that differ only in case, emplace keeps the first, so FindColumn returns the lowest index.
CDBRecordset::CDBRecordset(std::vector<std::string> columns, std::vector<std::vector<DBVariantValue>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].size() != m_columns.size()) {
            throw CKELException(KELCode::DatabaseError, "row " + std::to_string(r) + " has " +
                                                            std::to_string(m_rows[r].size()) + " values for " +
                                                            std::to_string(m_columns.size()) + " columns");
        }
    }
    for (size_t c = 0; c < m_columns.size(); ++c) m_index.emplace(ToLowerAscii(m_columns[c]), static_cast<int>(c));
}

// This is the single column range check; GetValue and CellAt call it only for its throw.
const std::string& CDBRecordset::GetColumnName(size_t index) const
{
    if (index >= m_columns.size()) {
        ReadError("column index " + std::to_string(index) + " is out of range (" + std::to_string(m_columns.size()) +
                  " columns)");
    }
    return m_columns[index];
}

// Returns -1 when no column matches, ignoring case.
int CDBRecordset::FindColumn(const std::string& name) const
{
    auto it = m_index.find(ToLowerAscii(name));
    return it == m_index.end() ? -1 : it->second;
}

// The row is checked first. An out-of-range column reaches GetColumnName, which throws with the
// column count.
const DBVariantValue& CDBRecordset::GetValue(size_t row, size_t column) const
{
    if (row >= m_rows.size()) ReadError("row " + std::to_string(row) + " is out of range");
    if (column >= m_columns.size()) GetColumnName(column);  // throws
    return m_rows[row][column];
}

// A null recordset is replaced by an empty one, so no method of the wrapper ever dereferences
// null.
CRecordsetWrapper::CRecordsetWrapper(std::shared_ptr<CDBRecordset> recordset)
    : m_recordset(recordset ? std::move(recordset) : std::make_shared<CDBRecordset>())
{
}

int64_t CRecordsetWrapper::GetRecordCount() const { return m_recordset->GetRecordCount(); }
// True once the cursor has reached the record count, including at once on an empty set.
bool CRecordsetWrapper::IsEof() const { return m_row >= m_recordset->GetRecordCount(); }
bool CRecordsetWrapper::IsEmpty() const { return m_recordset->GetRecordCount() == 0; }

// Stops at the end, so the cursor never moves past the record count.
void CRecordsetWrapper::MoveNext()
{
    if (!IsEof()) ++m_row;
}

// The column is resolved before the row check, so a misspelt column is reported even on an empty
// result.
const DBVariantValue& CRecordsetWrapper::Cell(const std::string& column) const
{
    int index = m_recordset->FindColumn(column);
    if (index < 0) ReadError("column [" + column + "] is not in the result");
    if (IsEof()) ReadError("no current row to read column [" + column + "] from");
    return m_recordset->GetValue(static_cast<size_t>(m_row), static_cast<size_t>(index));
}

const DBVariantValue& CRecordsetWrapper::CellAt(size_t index) const
{
    m_recordset->GetColumnName(index);  // range check
    if (IsEof()) ReadError("no current row to read column " + std::to_string(index) + " from");
    return m_recordset->GetValue(static_cast<size_t>(m_row), index);
}

std::string CRecordsetWrapper::ColumnLabel(size_t index) const { return m_recordset->GetColumnName(index); }

// Converts through a 64-bit value, then narrows. Text "70000" converts to 70000, and
// Narrow<int16_t> then throws naming the column.
int16_t CRecordsetWrapper::GetInt16Field(const std::string& c) const
{
    const DBVariantValue& v = Cell(c);
    return Narrow<int16_t>(Convert(c, [&] { return CDBVariantHelper::VariantToInt64(v); }), c);
}
int32_t CRecordsetWrapper::GetInt32Field(const std::string& c) const
{
    const DBVariantValue& v = Cell(c);
    return Narrow<int32_t>(Convert(c, [&] { return CDBVariantHelper::VariantToInt64(v); }), c);
}
int64_t CRecordsetWrapper::GetInt64Field(const std::string& c) const
{
    const DBVariantValue& v = Cell(c);
    return Convert(c, [&] { return CDBVariantHelper::VariantToInt64(v); });
}
std::string CRecordsetWrapper::GetStringField(const std::string& c) const
{
    const DBVariantValue& v = Cell(c);
    return Convert(c, [&] { return CDBVariantHelper::VariantToString(v); });
}
// Copies the cell into a new shared value, so later changes to it do not reach the recordset.
std::shared_ptr<DBVariantValue> CRecordsetWrapper::GetField(const std::string& c) const
{
    return std::make_shared<DBVariantValue>(Cell(c));
}
// A null cell yields 0.0 without conversion; any other value has its time of day removed by DayOf.
double CRecordsetWrapper::GetDateField(const std::string& c) const
{
    const DBVariantValue& v = Cell(c);
    return v.IsNull() ? 0.0 : Convert(c, [&] { return DayOf(DateTimeOf(v)); });
}
// Keeps the time of day. Empty and null cells give 0.0 through DateTimeOf.
double CRecordsetWrapper::GetDateTimeField(const std::string& c) const
{
    const DBVariantValue& v = Cell(c);
    return Convert(c, [&] { return DateTimeOf(v); });
}

// The by-index readers mirror the by-name ones. CellAt checks the range first, and ColumnLabel
// supplies the name used in error messages.
int16_t CRecordsetWrapper::GetInt16FieldByIndex(size_t i) const
{
    const DBVariantValue& v = CellAt(i);
    return Narrow<int16_t>(Convert(ColumnLabel(i), [&] { return CDBVariantHelper::VariantToInt64(v); }), ColumnLabel(i));
}
int32_t CRecordsetWrapper::GetInt32FieldByIndex(size_t i) const
{
    const DBVariantValue& v = CellAt(i);
    return Narrow<int32_t>(Convert(ColumnLabel(i), [&] { return CDBVariantHelper::VariantToInt64(v); }), ColumnLabel(i));
}
int64_t CRecordsetWrapper::GetInt64FieldByIndex(size_t i) const
{
    const DBVariantValue& v = CellAt(i);
    return Convert(ColumnLabel(i), [&] { return CDBVariantHelper::VariantToInt64(v); });
}
std::string CRecordsetWrapper::GetStringFieldByIndex(size_t i) const
{
    const DBVariantValue& v = CellAt(i);
    return Convert(ColumnLabel(i), [&] { return CDBVariantHelper::VariantToString(v); });
}
std::shared_ptr<DBVariantValue> CRecordsetWrapper::GetFieldByIndex(size_t i) const
{
    return std::make_shared<DBVariantValue>(CellAt(i));
}
double CRecordsetWrapper::GetDateFieldByIndex(size_t i) const
{
    const DBVariantValue& v = CellAt(i);
    return v.IsNull() ? 0.0 : Convert(ColumnLabel(i), [&] { return DayOf(DateTimeOf(v)); });
}
double CRecordsetWrapper::GetDateTimeFieldByIndex(size_t i) const
{
    const DBVariantValue& v = CellAt(i);
    return Convert(ColumnLabel(i), [&] { return DateTimeOf(v); });
}
