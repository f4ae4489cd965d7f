// Variant values, their conversions and the date number.
#include "database_internal.h"

#include "kel/string.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace keldb {

// The millisecond field of parts is ignored; the microsecond argument is rounded to the nearest
// millisecond instead. For example, 1500 µs becomes (1500+500)/1000 = 2 ms, added as 2/86400000 of
// a day. Values from 999500 µs upward add a whole second. A microsecond outside 0..999999 or
// invalid parts throws.
double DateNumberFromParts(const KELDateParts& parts, int microsecond)
{
    KELDateParts whole = parts;
    whole.millisecond = 0;
    double date = 0;
    if (microsecond < 0 || microsecond > 999999 || !KELDateFromParts(whole, date)) {
        throw CKELException(KELCode::DatabaseError, "the date is not a valid calendar date and time");
    }
    // The helpers keep whole milliseconds; the date number stays a straight line in time.
    return date + static_cast<double>((microsecond + 500) / 1000) / 86400000.0;
}

// Throws DatabaseError where KELDateToParts would only return false, for non-finite numbers or
// those outside years 1..9999.
KELDateParts PartsFromDateNumber(double number)
{
    KELDateParts p;
    if (!KELDateToParts(number, p)) {
        throw CKELException(KELCode::DatabaseError, "date number out of range: " + std::to_string(number));
    }
    return p;
}

// Takes the text by value and lowercases that copy through CStringHelper.
std::string ToLowerAscii(std::string text)
{
    CStringHelper::ToLower(text);
    return text;
}

// Strips only space, tab, CR and LF. A string made only of these becomes empty.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace keldb

using namespace keldb;

namespace {

[[noreturn]] void ConversionError(const std::string& text)
{
    throw CKELException(KELCode::DatabaseError, text);
}

// Gives the kind names used in conversion error messages only.
const char* TypeName(int32_t vt)
{
    switch (vt) {
    case DBVT_EMPTY: return "empty";
    case DBVT_NULL: return "null";
    case DBVT_I2: case DBVT_I4: case DBVT_I8: case DBVT_UI4: return "integer";
    case DBVT_R4: case DBVT_R8: return "number";
    case DBVT_DATE: return "date";
    case DBVT_BSTR: return "text";
    case DBVT_BOOL: return "boolean";
    case DBVT_BINARY: return "binary";
    default: return "unknown";
    }
}

// The whole text (blanks around it and one leading "+" allowed) as a number.
template <class Number>
bool ParseNumber(const std::string& text, Number& out)
{
    std::string t = Trim(text);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // A single leading '+' is skipped because from_chars accepts only a minus sign.
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    // Success needs the whole trimmed text consumed and at least one character after the sign. So
    // "+" and "12x" fail while " 7 " gives 7. An overflowing number makes from_chars report an
    // error, which also fails.
    return ec == std::errc() && p == e && b != e;
}

bool ParseInt64(const std::string& text, int64_t& out) { return ParseNumber(text, out); }

// Rejects infinities and NaN even when from_chars parses them.
bool ParseDouble(const std::string& text, double& out) { return ParseNumber(text, out) && std::isfinite(out); }

// Matches the words case-insensitively after trimming, then falls back to any integer. So "2" is
// true, "0" is false, and "maybe" fails.
bool ParseBool(const std::string& text, bool& out)
{
    std::string t = ToLowerAscii(Trim(text));
    if (t == "true" || t == "t" || t == "yes" || t == "y" || t == "on" || t == "$true") {
        out = true;
        return true;
    }
    if (t == "false" || t == "f" || t == "no" || t == "n" || t == "off" || t == "$false") {
        out = false;
        return true;
    }
    int64_t n = 0;
    if (ParseInt64(t, n)) {
        out = n != 0;
        return true;
    }
    return false;
}

// to_chars gives the shortest text that reads back to the same double; std::to_string is used only
// if the buffer is too small.
std::string DoubleText(double v)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), v);
    return ec == std::errc() ? std::string(buf, p) : std::to_string(v);
}

// The bound is 2^63. The lower end is inclusive because -2^63 fits in int64_t; the upper end is
// exclusive because 2^63 does not. So 3.0 gives 3, while 3.5, NaN and 1e19 throw.
int64_t DoubleToInt64(double v)
{
    if (!std::isfinite(v) || v != std::trunc(v) || v < -9.2233720368547758e18 || v >= 9.2233720368547758e18) {
        ConversionError("value " + DoubleText(v) + " is not a whole number in the 64-bit range");
    }
    return static_cast<int64_t>(v);
}

// A default-constructed variant shared by the shared-pointer overloads below when they are given
// null.
const DBVariantValue& NullValue()
{
    static const DBVariantValue v;
    return v;
}

}  // namespace

DBVariantValue DBVariantValue::Date(double dateNumber)
{
    DBVariantValue v;
    v.vt = DBVT_DATE;
    v.dblVal = dateNumber;
    return v;
}

// Binary bytes live in strVal, the same member as text.
DBVariantValue DBVariantValue::Binary(std::string bytes)
{
    DBVariantValue v;
    v.vt = DBVT_BINARY;
    v.strVal = std::move(bytes);
    return v;
}

// Null equals only null. Different variant types are unequal even for the same number, so I4 5
// differs from I8 5. Float and date values compare with exact ==.
bool DBVariantValue::operator==(const DBVariantValue& o) const
{
    if (IsNull() || o.IsNull()) return IsNull() && o.IsNull();
    if (vt != o.vt) return false;
    switch (vt) {
    case DBVT_BOOL: return boolVal == o.boolVal;
    case DBVT_I2: case DBVT_I4: case DBVT_I8: case DBVT_UI4: return intVal == o.intVal;
    case DBVT_R4: case DBVT_R8: case DBVT_DATE: return dblVal == o.dblVal;
    default: return strVal == o.strVal;
    }
}

// The value is built in a local first, so the output is untouched when parsing throws. Empty and
// null ignore the text entirely.
void CDBVariantHelper::StringToVariant(const std::string& text, int32_t vt, DBVariantValue& value)
{
    DBVariantValue v;
    v.vt = vt;
    switch (vt) {
    case DBVT_EMPTY:
    case DBVT_NULL:
        break;
    case DBVT_BOOL:
        if (!ParseBool(text, v.boolVal)) ConversionError("text [" + text + "] is not a boolean");
        break;
    case DBVT_I2:
    case DBVT_I4:
    case DBVT_I8:
    case DBVT_UI4: {
        if (!ParseInt64(text, v.intVal)) ConversionError("text [" + text + "] is not an integer");
        // Integer kinds parse as 64-bit and then get their own range: "70000" fails for DBVT_I2
        // (max 32767), and "-1" fails for DBVT_UI4 (min 0).
        int64_t lo = vt == DBVT_I2 ? INT16_MIN : vt == DBVT_I4 ? INT32_MIN : vt == DBVT_UI4 ? 0 : INT64_MIN;
        int64_t hi = vt == DBVT_I2 ? INT16_MAX : vt == DBVT_I4 ? INT32_MAX : vt == DBVT_UI4 ? int64_t(UINT32_MAX) : INT64_MAX;
        if (v.intVal < lo || v.intVal > hi) ConversionError("text [" + text + "] is out of the range of its type");
        break;
    }
    case DBVT_R4:
    case DBVT_R8:
        if (!ParseDouble(text, v.dblVal)) ConversionError("text [" + text + "] is not a number");
        break;
    case DBVT_DATE:
        v.dblVal = StringToDate(text);
        break;
    case DBVT_BSTR:
    case DBVT_BINARY:
        v.strVal = text;
        break;
    default:
        ConversionError("variant type " + std::to_string(vt) + " is not supported");
    }
    value = std::move(v);
}

// A non-null pointer has its object overwritten in place, so every holder of it sees the new
// value. Only a null pointer gets a new allocation.
void CDBVariantHelper::StringToVariant(const std::string& text, int32_t vt, std::shared_ptr<DBVariantValue>& value)
{
    DBVariantValue v;
    StringToVariant(text, vt, v);
    if (value) {
        *value = std::move(v);
    } else {
        value = std::make_shared<DBVariantValue>(std::move(v));
    }
}

// Numbers are true when nonzero, text follows ParseBool, and dates and binary values throw.
bool CDBVariantHelper::VariantToBool(const DBVariantValue& v)
{
    switch (v.vt) {
    case DBVT_EMPTY: case DBVT_NULL: return false;
    case DBVT_BOOL: return v.boolVal;
    case DBVT_I2: case DBVT_I4: case DBVT_I8: case DBVT_UI4: return v.intVal != 0;
    case DBVT_R4: case DBVT_R8: return v.dblVal != 0.0;
    case DBVT_BSTR: {
        bool b = false;
        if (!ParseBool(v.strVal, b)) ConversionError("text [" + v.strVal + "] is not a boolean");
        return b;
    }
    default: ConversionError(std::string("a ") + TypeName(v.vt) + " value is not a boolean");
    }
}

std::string CDBVariantHelper::VariantToString(const DBVariantValue& v)
{
    switch (v.vt) {
    case DBVT_EMPTY: case DBVT_NULL: return std::string();
    // Booleans render as "1" or "0", not as words.
    case DBVT_BOOL: return v.boolVal ? "1" : "0";
    case DBVT_I2: case DBVT_I4: case DBVT_I8: case DBVT_UI4: return std::to_string(v.intVal);
    case DBVT_R4: case DBVT_R8: return DoubleText(v.dblVal);
    // PartsFromDateNumber is called only to throw on an out-of-range number; without it
    // KELDateToText would silently return empty text.
    case DBVT_DATE: PartsFromDateNumber(v.dblVal); return KELDateToText(v.dblVal, true);
    case DBVT_BSTR: case DBVT_BINARY: return v.strVal;
    default: ConversionError("variant type " + std::to_string(v.vt) + " is not supported");
    }
}

int64_t CDBVariantHelper::VariantToInt64(const DBVariantValue& v)
{
    // Empty and null give 0. Dates and binary values are not integers and throw.
    switch (v.vt) {
    case DBVT_EMPTY: case DBVT_NULL: return 0;
    case DBVT_BOOL: return v.boolVal ? 1 : 0;
    case DBVT_I2: case DBVT_I4: case DBVT_I8: case DBVT_UI4: return v.intVal;
    case DBVT_R4: case DBVT_R8: return DoubleToInt64(v.dblVal);
    case DBVT_BSTR: {
        int64_t n = 0;
        // Text is tried as an integer and then as a number, so "12.0" gives 12 while "12.5" throws
        // from DoubleToInt64.
        if (ParseInt64(v.strVal, n)) return n;
        double d = 0;
        if (ParseDouble(v.strVal, d)) return DoubleToInt64(d);
        ConversionError("text [" + v.strVal + "] is not an integer");
    }
    default: ConversionError(std::string("a ") + TypeName(v.vt) + " value is not an integer");
    }
}

uint32_t CDBVariantHelper::VariantToUInt32(const DBVariantValue& v)
{
    int64_t n = VariantToInt64(v);
    // Checks the 64-bit result against 0..4294967295, so -1 throws instead of wrapping.
    if (n < 0 || n > static_cast<int64_t>(UINT32_MAX)) {
        ConversionError("value " + std::to_string(n) + " is out of the unsigned 32-bit range");
    }
    return static_cast<uint32_t>(n);
}

double CDBVariantHelper::VariantToDouble(const DBVariantValue& v)
{
    switch (v.vt) {
    case DBVT_EMPTY: case DBVT_NULL: return 0.0;
    case DBVT_BOOL: return v.boolVal ? 1.0 : 0.0;
    case DBVT_I2: case DBVT_I4: case DBVT_I8: case DBVT_UI4: return static_cast<double>(v.intVal);
    // A date returns its raw date number, days plus a fraction of a day.
    case DBVT_R4: case DBVT_R8: case DBVT_DATE: return v.dblVal;
    case DBVT_BSTR: {
        double d = 0;
        if (!ParseDouble(v.strVal, d)) ConversionError("text [" + v.strVal + "] is not a number");
        return d;
    }
    default: ConversionError(std::string("a ") + TypeName(v.vt) + " value is not a number");
    }
}

// A null pointer converts as the shared default variant.
bool CDBVariantHelper::VariantToBool(const std::shared_ptr<DBVariantValue>& v) { return VariantToBool(v ? *v : NullValue()); }
std::string CDBVariantHelper::VariantToString(const std::shared_ptr<DBVariantValue>& v)
{
    return VariantToString(v ? *v : NullValue());
}
int64_t CDBVariantHelper::VariantToInt64(const std::shared_ptr<DBVariantValue>& v) { return VariantToInt64(v ? *v : NullValue()); }
uint32_t CDBVariantHelper::VariantToUInt32(const std::shared_ptr<DBVariantValue>& v)
{
    return VariantToUInt32(v ? *v : NullValue());
}
double CDBVariantHelper::VariantToDouble(const std::shared_ptr<DBVariantValue>& v) { return VariantToDouble(v ? *v : NullValue()); }

// Accepts a four-digit year, then '-' or '/' with the same separator repeated, and a one- or
// two-digit month and day. An optional time follows one or more spaces or 'T's: an hour of one or
// two digits and a two-digit minute. Optional two-digit seconds, an optional fraction and one
// optional 'Z' may follow.
double CDBVariantHelper::StringToDate(const std::string& text)
{
    std::string t = Trim(text);
    size_t pos = 0;
    auto number = [&](size_t minDigits, size_t maxDigits, int& out) {
        size_t start = pos;
        out = 0;
        while (pos < t.size() && pos - start < maxDigits && t[pos] >= '0' && t[pos] <= '9') {
            out = out * 10 + (t[pos] - '0');
            ++pos;
        }
        return pos - start >= minDigits;
    };
    auto bad = [&]() { ConversionError("text [" + text + "] is not a date"); };
    KELDateParts p;
    p.hour = p.minute = p.second = p.millisecond = 0;
    int microsecond = 0;
    if (!number(4, 4, p.year)) bad();
    if (pos >= t.size() || (t[pos] != '-' && t[pos] != '/')) bad();
    char sep = t[pos++];
    if (!number(1, 2, p.month)) bad();
    if (pos >= t.size() || t[pos] != sep) bad();
    ++pos;
    if (!number(1, 2, p.day)) bad();
    if (pos < t.size()) {
        // The first character after the day must be a space or 'T'; anything else there is not a
        // date.
        if (t[pos] != ' ' && t[pos] != 'T') bad();
        while (pos < t.size() && (t[pos] == ' ' || t[pos] == 'T')) ++pos;
        if (!number(1, 2, p.hour)) bad();
        if (pos >= t.size() || t[pos] != ':') bad();
        ++pos;
        if (!number(2, 2, p.minute)) bad();
        if (pos < t.size() && t[pos] == ':') {
            ++pos;
            if (!number(2, 2, p.second)) bad();
            if (pos < t.size() && t[pos] == '.') {
                ++pos;
                size_t start = pos;
                int frac = 0;
                if (!number(1, 6, frac)) bad();
                // Scales the fraction to six digits, so ".25" becomes 250000 µs. A seventh digit
                // onward is skipped, so ".1234567" keeps 123456.
                for (size_t n = pos - start; n < 6; ++n) frac *= 10;
                while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') ++pos;  // beyond microseconds
                microsecond = frac;
            }
        }
        if (pos < t.size() && (t[pos] == 'Z' || t[pos] == 'z')) ++pos;
        if (pos != t.size()) bad();
    }
    double date = 0;
    // Checks the calendar first, so an impossible day such as month 2 day 30 reports the original
    // text. DateNumberFromParts would otherwise throw only its generic message.
    if (!KELDateFromParts(p, date)) bad();
    return DateNumberFromParts(p, microsecond);
}
