/*
 * Provides a JSON document model. CJsonValue nodes form a tree held through shared pointers.
 * Parsing runs nlohmann's SAX parser into TreeBuilder, and a writer in this file renders the tree
 * back to text. A CJsonObject is a handle that views one node inside a CJsonDocument; its getters
 * convert between value kinds, and its setters overwrite an existing member's node in place so
 * that other handles on that node stay valid. Member names match through Fold, either by linear
 * scan or, for large objects, through a lazily built index. The KELJsonDetail helpers hand out
 * shared handles to nested objects and arrays so callers can edit them where they live.
 */
#include "kel/json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "json_value.h"
#include "kel/date.h"

namespace {

using Kind = CJsonValue::Kind;

// Deeper documents are refused when parsed: copying, writing and releasing a
// document walk it recursively.
constexpr size_t kMaxDepth = 512;
// Objects with at least this many members get a name index.
constexpr size_t kIndexThreshold = 16;

// Gives the message form "json member [key] not exist!" under JsonMemberNotExist.
[[noreturn]] void ThrowMissing(const std::string& key)
{
    throw CKELException(KELCode::JsonMemberNotExist, "json member [" + key + "] not exist!");
}

// Reports a member whose kind or numeric range does not fit the read.
[[noreturn]] void ThrowKind(const std::string& key, const char* kind)
{
    throw CKELException(KELCode::JsonMemberTypeMismatch, "json member [" + key + "] is not " + kind + "!");
}

[[noreturn]] void ThrowFormat(const std::string& text)
{
    throw CKELException(KELCode::JsonFormatError, text);
}

// ---------------------------------------------------------------- parsing

// A parser message up to the text it quotes ("; last read: '...'").
std::string WithoutQuotedText(const std::string& message)
{
    // nlohmann parse messages end with "; last read: '...'", quoting the input. Cutting there
    // keeps document content out of errors. Without that marker, the whole message is kept.
    const size_t cut = message.find("; last read:");
    return cut == std::string::npos ? message : message.substr(0, cut);
}

// SAX handler that builds the CJsonValue tree. m_stack holds raw pointers to the open containers,
// and each container is already owned by its parent (or by root) before it is pushed.
class TreeBuilder {
public:
    using json = nlohmann::json;

    bool null() { return Add(CJsonValue::Make(Kind::Null)); }
    bool boolean(bool b)
    {
        auto v = CJsonValue::Make(Kind::Bool);
        v->boolean = b;
        return Add(std::move(v));
    }
    bool number_integer(json::number_integer_t n)
    {
        auto v = CJsonValue::Make(Kind::Int);
        v->integer = n;
        return Add(std::move(v));
    }
    bool number_unsigned(json::number_unsigned_t n)
    {
        // An unsigned value that fits int64 is stored as Int, so UInt only ever holds values above
        // INT64_MAX. For example, 5 becomes Int and 2^63 becomes UInt, which ToInt64 and the
        // setters rely on.
        if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return number_integer(static_cast<int64_t>(n));
        }
        auto v = CJsonValue::Make(Kind::UInt);
        v->uinteger = n;
        return Add(std::move(v));
    }
    // The original number text is ignored; only the double value is kept.
    bool number_float(json::number_float_t d, const json::string_t&)
    {
        auto v = CJsonValue::Make(Kind::Double);
        v->real = d;
        return Add(std::move(v));
    }
    bool string(json::string_t& s)
    {
        auto v = CJsonValue::Make(Kind::String);
        // Takes over the parser's buffer instead of copying it.
        v->text = std::move(s);
        return Add(std::move(v));
    }
    // Binary values only come from binary formats. Returning false stops the parse with this
    // reason.
    bool binary(json::binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return Open(Kind::Object); }
    bool key(json::string_t& k)
    {
        // The key is held until Add places the next value under it.
        m_key = std::move(k);
        return true;
    }
    bool end_object()
    {
        // The parser stops on the first error, so end events always match an open container on the
        // stack.
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return Open(Kind::Array); }
    bool end_array()
    {
        m_stack.pop_back();
        return true;
    }
    // Returning false makes sax_parse return false. The message loses its quoted text, as above.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex)
    {
        return Fail(WithoutQuotedText(ex.what()));
    }

    JsonValuePtr root;
    std::string error;

private:
    bool Fail(const std::string& e)
    {
        // Only the first reason is kept, so a later failure cannot hide the original cause.
        if (error.empty()) error = e;
        return false;
    }
    bool Open(Kind kind)
    {
        // Up to 512 containers may be open at once; opening a 513th is refused.
        if (m_stack.size() >= kMaxDepth) return Fail("document nested deeper than " + std::to_string(kMaxDepth) + " levels");
        auto v = CJsonValue::Make(kind);
        CJsonValue* raw = v.get();
        // The container is attached to its parent before being pushed, so the raw pointer kept on
        // m_stack has an owner.
        if (!Add(std::move(v))) return false;
        m_stack.push_back(raw);
        return true;
    }
    bool Add(JsonValuePtr v)
    {
        // With nothing open, the value is the top-level one. For a scalar document, this is the
        // only Add.
        if (m_stack.empty()) {
            root = std::move(v);
            return true;
        }
        CJsonValue* parent = m_stack.back();
        if (parent->kind == Kind::Object) {
            // Duplicate keys are all appended. Find later returns the first of them.
            parent->Append(std::move(m_key), std::move(v));
            m_key.clear();
        } else {
            parent->items.push_back(std::move(v));
        }
        return true;
    }

    std::vector<CJsonValue*> m_stack;
    std::string m_key;
};

// Parses one JSON text; throws JsonFormatError with `what` naming the source.
// The message says where and why the text does not parse, never what it holds
// there: documents carry connection records and passwords.
JsonValuePtr Parse(const std::string& text, const std::string& what)
{
    TreeBuilder builder;
    bool ok = false;
    try {
        // strict=true requires the text to be exactly one value with nothing after it. The false
        // disables comments.
        ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true, false);
    } catch (const nlohmann::json::exception& e) {
        // Parser exceptions are trimmed the same way, unless a handler already recorded a reason.
        if (builder.error.empty()) builder.error = WithoutQuotedText(e.what());
        ok = false;
    }
    // Guards the case where parsing reported success but no value was built.
    if (!ok || !builder.root) {
        ThrowFormat(what + " is not valid JSON: " + (builder.error.empty() ? "no value" : builder.error));
    }
    return builder.root;
}

// ---------------------------------------------------------------- writing

void WriteString(std::string& out, const std::string& s)
{
    try {
        // The strict handler throws on invalid UTF-8 instead of replacing bytes.
        // ensure_ascii=false writes non-ASCII characters unescaped.
        out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        ThrowFormat(std::string("a JSON text value is not valid UTF-8: ") + e.what());
    }
}

// nlohmann writes a double that reads back to the same value. Non-finite values are written as
// null.
std::string DoubleText(double d) { return nlohmann::json(d).dump(); }

void Newline(std::string& out, int indent, int level)
{
    // A negative indent means compact output with no newlines. With indent 4 at level 2, this
    // writes a newline followed by 8 spaces.
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent) * static_cast<size_t>(level), ' ');
}

void WriteValue(std::string& out, const CJsonValue& v, int indent, int level)
{
    switch (v.kind) {
        case Kind::Null: out += "null"; break;
        case Kind::Bool: out += v.boolean ? "true" : "false"; break;
        case Kind::Int: out += std::to_string(v.integer); break;
        case Kind::UInt: out += std::to_string(v.uinteger); break;
        case Kind::Double: out += DoubleText(v.real); break;
        case Kind::String: WriteString(out, v.text); break;
        case Kind::Array:
            // Empty containers are written as "[]" or "{}" with no line break, even when
            // pretty-printing.
            if (v.items.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            for (size_t i = 0; i < v.items.size(); ++i) {
                if (i) out += ',';
                Newline(out, indent, level + 1);
                WriteValue(out, *v.items[i], indent, level + 1);
            }
            Newline(out, indent, level);
            out += ']';
            break;
        case Kind::Object:
            if (v.members.empty()) {
                out += "{}";
                break;
            }
            out += '{';
            for (size_t i = 0; i < v.members.size(); ++i) {
                if (i) out += ',';
                Newline(out, indent, level + 1);
                WriteString(out, v.members[i].first);
                // Compact output uses ":" with no space; pretty output uses ": ".
                out += indent < 0 ? ":" : ": ";
                WriteValue(out, *v.members[i].second, indent, level + 1);
            }
            Newline(out, indent, level);
            out += '}';
            break;
    }
}

std::string ToText(const CJsonValue& v, int indent)
{
    std::string out;
    WriteValue(out, v, indent, 0);
    return out;
}

// ---------------------------------------------------------------- reading values

// Text of a value as GetStringValue gives it.
std::string ValueText(const CJsonValue& v)
{
    // Null gives an empty string, so GetStringValue cannot tell null from "" or from a missing
    // member. Numbers and bools give their JSON text (1.5 gives "1.5", true gives "true").
    // Containers give compact JSON.
    switch (v.kind) {
        case Kind::Null: return {};
        case Kind::Bool: return v.boolean ? "true" : "false";
        case Kind::Int: return std::to_string(v.integer);
        case Kind::UInt: return std::to_string(v.uinteger);
        case Kind::Double: return DoubleText(v.real);
        case Kind::String: return v.text;
        case Kind::Array:
        case Kind::Object: return ToText(v, -1);
    }
    return {};
}

bool ToInt64(const CJsonValue& v, int64_t& out)
{
    switch (v.kind) {
        case Kind::Int: out = v.integer; return true;
        case Kind::Double:
            // Whole numbers inside the signed 64-bit range (2^63 itself is outside).
            if (std::isfinite(v.real) && std::trunc(v.real) == v.real && v.real >= -9223372036854775808.0 &&
                v.real < 9223372036854775808.0) {
                out = static_cast<int64_t>(v.real);
                return true;
            }
            return false;
        default: return false;  // UInt only holds values above the signed range
    }
}

int32_t ReadInt32(const CJsonValue& v, const std::string& key)
{
    int64_t n = 0;
    // Whole doubles are accepted: 3.0 reads as 3, while 3.5 and 2147483648 throw.
    if (!ToInt64(v, n) || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        ThrowKind(key, "Int32");
    return static_cast<int32_t>(n);
}

uint32_t ReadUInt32(const CJsonValue& v, const std::string& key)
{
    int64_t n = 0;
    // Negative values and values above 4294967295 throw instead of wrapping.
    if (!ToInt64(v, n) || n < 0 || n > std::numeric_limits<uint32_t>::max()) ThrowKind(key, "UInt32");
    return static_cast<uint32_t>(n);
}

uint64_t ReadUInt64(const CJsonValue& v, const std::string& key)
{
    // UInt is tried first because ToInt64 rejects it. Whole doubles below 2^64 are accepted
    // directly.
    if (v.kind == Kind::UInt) return v.uinteger;
    if (v.kind == Kind::Double && std::isfinite(v.real) && std::trunc(v.real) == v.real && v.real >= 0 &&
        v.real < 18446744073709551616.0)
        return static_cast<uint64_t>(v.real);
    int64_t n = 0;
    if (!ToInt64(v, n) || n < 0) ThrowKind(key, "UInt64");
    return static_cast<uint64_t>(n);
}

int64_t ReadInt64(const CJsonValue& v, const std::string& key)
{
    int64_t n = 0;
    if (!ToInt64(v, n)) ThrowKind(key, "Int64");
    return n;
}

bool ReadBool(const CJsonValue& v, const std::string& key)
{
    if (v.kind == Kind::Bool) return v.boolean;
    int64_t n = 0;
    // Only Int is accepted as a number here: 0 gives false and 7 gives true. A Double, even 1.0,
    // or a String throws.
    if (v.kind != Kind::Double && ToInt64(v, n)) return n != 0;
    ThrowKind(key, "Bool");
}

double ReadDouble(const CJsonValue& v, const std::string& key)
{
    // Integers are converted to double, so those beyond 2^53 may lose precision. Strings, bools
    // and null throw.
    switch (v.kind) {
        case Kind::Double: return v.real;
        case Kind::Int: return static_cast<double>(v.integer);
        case Kind::UInt: return static_cast<double>(v.uinteger);
        default: ThrowKind(key, "Double");
    }
}

std::vector<std::string> ReadStringArray(const CJsonValue& v, const std::string& key)
{
    std::vector<std::string> out;
    // A null member reads as an empty list. Each element is converted with ValueText, so numbers
    // become text and nested values become compact JSON.
    if (v.kind == Kind::Null) return out;
    if (v.kind != Kind::Array) ThrowKind(key, "Array");
    out.reserve(v.items.size());
    for (const auto& item : v.items) out.push_back(ValueText(*item));
    return out;
}

// The member's value, or nullptr when the viewed value has no such member.
const CJsonValue* FindMember(const JsonValuePtr& object, const std::string& key)
{
    // Looking up a member on a non-object view returns nullptr, so getters treat it as a missing
    // member.
    if (!object || object->kind != Kind::Object) return nullptr;
    size_t pos = object->Find(key);
    return pos == std::string::npos ? nullptr : object->members[pos].second.get();
}

const CJsonValue& RequireMember(const JsonValuePtr& object, const std::string& key)
{
    const CJsonValue* v = FindMember(object, key);
    if (!v) ThrowMissing(key);
    return *v;
}

// The member for a found-flag read: nullptr when missing or null.
const CJsonValue* OptionalMember(const JsonValuePtr& object, const std::string& key)
{
    // Null counts as absent for the GetProperty reads, but a present member of the wrong kind
    // still throws in the Read functions.
    const CJsonValue* v = FindMember(object, key);
    return (v && v->kind != Kind::Null) ? v : nullptr;
}

// ---------------------------------------------------------------- writing members

void RequireObject(const JsonValuePtr& object, const std::string& key)
{
    if (!object || object->kind != Kind::Object) {
        throw CKELException(KELCode::JsonMemberTypeMismatch,
                            "json member [" + key + "] cannot be set: the value is not Object!");
    }
}

// Adds the member, or gives the first matching member the new content in place
// (handles on that member's value keep viewing it).
void SetMember(const JsonValuePtr& object, const std::string& key, JsonValuePtr value)
{
    RequireObject(object, key);
    size_t pos = object->Find(key);
    if (pos == std::string::npos) {
        object->Append(key, std::move(value));
    } else {
        // The existing node keeps its identity, and the key keeps its original spelling. Setting
        // "name" when "Name" exists changes the value of "Name".
        object->members[pos].second->AssignContent(std::move(*value));
    }
}

JsonValuePtr MakeString(std::string s)
{
    auto v = CJsonValue::Make(Kind::String);
    v->text = std::move(s);
    return v;
}

JsonValuePtr MakeInt(int64_t n)
{
    auto v = CJsonValue::Make(Kind::Int);
    v->integer = n;
    return v;
}

std::string DateText(double date, bool withTime, const std::string& key)
{
    std::string text = KELDateToText(date, withTime);
    // KELDateToText returns an empty string for a date number it cannot represent, which is turned
    // into a type error here.
    if (text.empty()) {
        throw CKELException(KELCode::JsonMemberTypeMismatch,
                            "json member [" + key + "] cannot take the date number " + DoubleText(date) + "!");
    }
    return text;
}

// ---------------------------------------------------------------- files

std::string ReadWholeFile(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor from being inherited by child processes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw CKELException(KELCode::FileError, "json file [" + path + "] cannot be read: " + std::strerror(errno));
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0) {
            // A read interrupted by a signal is retried instead of failing.
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw CKELException(KELCode::FileError, "json file [" + path + "] cannot be read: " + std::strerror(err));
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

// Writes a new file beside `path` and renames it over `path`.
void WriteWholeFile(const std::string& path, const std::string& data)
{
    // On any failure, this removes the temporary file if one was made and throws with errno's
    // text.
    auto fail = [&](const std::string& tmp, int err) {
        if (!tmp.empty()) ::unlink(tmp.c_str());
        throw CKELException(KELCode::FileError, "json file [" + path + "] cannot be written: " + std::strerror(err));
    };
    // mkstemp fills in the Xs in place. The file lies beside `path`, so rename replaces `path` in
    // one step.
    std::string tmp = path + ".tmpXXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) fail({}, errno);
    struct stat st {};
    // The permissions of an existing file are kept. A new file gets 0644 instead of mkstemp's
    // 0600.
    mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
    size_t done = 0;
    while (done < data.size()) {
        // write may write only part of the buffer, so the loop continues from `done` until
        // everything is written.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            fail(tmp, err);
        }
        done += static_cast<size_t>(n);
    }
    // close can report a deferred write error, so its result counts too. On any failure, the
    // original file is left unchanged.
    if (::close(fd) != 0) fail(tmp, errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail(tmp, errno);
}

}  // namespace

// ==================================================================== CJsonValue

namespace KELJsonInner {

// Compares character by character through Fold, after a size check, so keys of different lengths
// never match.
bool KeyEquals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Index keys are folded the same way, so indexed lookups agree with KeyEquals.
std::string FoldKey(const std::string& key)
{
    std::string out(key);
    for (char& c : out) c = Fold(c);
    return out;
}

std::string MemberText(const CJsonValue& value) { return ValueText(value); }

// Recursively copies every field regardless of kind. The name index is not copied; the copy builds
// its own on demand.
JsonValuePtr DeepCopy(const CJsonValue& value)
{
    auto v = CJsonValue::Make(value.kind);
    v->boolean = value.boolean;
    v->integer = value.integer;
    v->uinteger = value.uinteger;
    v->real = value.real;
    v->text = value.text;
    v->items.reserve(value.items.size());
    for (const auto& item : value.items) v->items.push_back(DeepCopy(*item));
    v->members.reserve(value.members.size());
    for (const auto& m : value.members) v->members.emplace_back(m.first, DeepCopy(*m.second));
    return v;
}

}  // namespace KELJsonInner

size_t CJsonValue::Find(const std::string& key) const
{
    // The index is built on the first lookup once an object has 16 or more members, which is why
    // it is mutable state inside a const method. emplace keeps the first position for repeated
    // folded keys, matching the linear scan's first match.
    if (members.size() >= kIndexThreshold) {
        if (!m_index) {
            m_index = std::make_unique<std::unordered_map<std::string, size_t>>();
            m_index->reserve(members.size());
            for (size_t i = 0; i < members.size(); ++i) m_index->emplace(KELJsonInner::FoldKey(members[i].first), i);
        }
        auto it = m_index->find(KELJsonInner::FoldKey(key));
        return it == m_index->end() ? std::string::npos : it->second;
    }
    for (size_t i = 0; i < members.size(); ++i)
        if (KELJsonInner::KeyEquals(members[i].first, key)) return i;
    return std::string::npos;
}

void CJsonValue::Append(std::string key, JsonValuePtr value)
{
    // Keeps an existing index in step with new members. A repeated folded key does not replace the
    // earlier entry.
    if (m_index) m_index->emplace(KELJsonInner::FoldKey(key), members.size());
    members.emplace_back(std::move(key), std::move(value));
}

void CJsonValue::RemoveAt(size_t pos)
{
    // Erasing shifts the positions of later members, so the index is dropped and rebuilt on the
    // next Find.
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(pos));
    m_index.reset();
}

void CJsonValue::Reset(Kind newKind)
{
    kind = newKind;
    boolean = false;
    integer = 0;
    uinteger = 0;
    real = 0.0;
    text.clear();
    items.clear();
    members.clear();
    m_index.reset();
}

void CJsonValue::AssignContent(CJsonValue&& other)
{
    // Moving from itself would empty the node, so self-assignment does nothing.
    if (&other == this) return;
    kind = other.kind;
    boolean = other.boolean;
    integer = other.integer;
    uinteger = other.uinteger;
    real = other.real;
    text = std::move(other.text);
    items = std::move(other.items);
    members = std::move(other.members);
    // The index described the old members; the new ones build their own on demand.
    m_index.reset();
}

// ==================================================================== CJsonDocument

CJsonDocument::CJsonDocument() : m_root(CJsonValue::Make(Kind::Object)) {}

// A null root is replaced by an empty object, so a document always has a root.
CJsonDocument::CJsonDocument(JsonValuePtr root) : m_root(root ? std::move(root) : CJsonValue::Make(Kind::Object)) {}

// ==================================================================== CJsonObject

CJsonObject::CJsonObject() : m_document(std::make_shared<CJsonDocument>()), m_value(m_document->GetRoot()) {}

CJsonObject::CJsonObject(JsonDocumentPtr document, JsonValuePtr value)
{
    // With no document, a new one is created whose root is `value`, or an empty object when
    // `value` is also null.
    if (!document) document = std::make_shared<CJsonDocument>(value);
    if (!value) value = document->GetRoot();
    m_document = std::move(document);
    m_value = std::move(value);
}

// Copy construction deep-copies the viewed value into a new document, so the copy never shares
// nodes with the source.
CJsonObject::CJsonObject(const CJsonObject& other)
    : m_document(KELJsonDetail::CopyToNewDocument(other.m_value)), m_value(m_document->GetRoot())
{
}

// Copy assignment overwrites the viewed node's content instead of rebinding, so every handle on
// that node, and the parent document, sees the new content.
CJsonObject& CJsonObject::operator=(const CJsonObject& other)
{
    if (this != &other) {
        JsonValuePtr copy = KELJsonInner::DeepCopy(*other.m_value);
        m_value->AssignContent(std::move(*copy));
    }
    return *this;
}

// The moved-from object gets a fresh empty document so it stays usable.
CJsonObject::CJsonObject(CJsonObject&& other)
    : m_document(std::move(other.m_document)), m_value(std::move(other.m_value)), m_status(other.m_status)
{
    other.m_document = std::make_shared<CJsonDocument>();
    other.m_value = other.m_document->GetRoot();
    other.m_status = 0;
}

// Move assignment copies instead, so the target keeps viewing its own node inside its document.
// The source is left unchanged.
CJsonObject& CJsonObject::operator=(CJsonObject&& other) { return *this = static_cast<const CJsonObject&>(other); }

CJsonObject::~CJsonObject() = default;

void CJsonObject::CreateFromFile(const std::string& path)
{
    // The file must hold an object; its content replaces the viewed node's content in place.
    JsonValuePtr parsed = Parse(ReadWholeFile(path), "json file [" + path + "]");
    if (parsed->kind != Kind::Object) ThrowFormat("json file [" + path + "] does not hold a JSON object");
    m_value->AssignContent(std::move(*parsed));
}

void CJsonObject::CreateFrom(const std::string& text)
{
    JsonValuePtr parsed = Parse(text, "json text");
    if (parsed->kind != Kind::Object) ThrowFormat("json text does not hold a JSON object");
    m_value->AssignContent(std::move(*parsed));
}

void CJsonObject::CreateArrayFrom(const std::string& text, const std::string& key)
{
    JsonValuePtr parsed = Parse(text, "json text of member [" + key + "]");
    if (parsed->kind != Kind::Array) ThrowFormat("json text of member [" + key + "] does not hold a JSON array");
    // The parsed array is added under `key`, or replaces the content of the existing member.
    SetMember(m_value, key, std::move(parsed));
}

std::string CJsonObject::ToJson() const { return ToText(*m_value, -1); }

void CJsonObject::SaveToFile(const std::string& path) const
{
    // Written with 4-space indentation and a final newline.
    std::string text = ToText(*m_value, 4);
    text += '\n';
    WriteWholeFile(path, text);
}

// True even when the member's value is null.
bool CJsonObject::IsExist(const std::string& key) const { return FindMember(m_value, key) != nullptr; }

void CJsonObject::GetAllKey(std::vector<std::string>& keys) const
{
    keys.clear();
    // A non-object view gives an empty list. Keys keep their original spelling, and duplicates are
    // listed once each.
    if (m_value->kind != Kind::Object) return;
    keys.reserve(m_value->members.size());
    for (const auto& m : m_value->members) keys.push_back(m.first);
}

std::string CJsonObject::GetStringValue(const std::string& key) const
{
    const CJsonValue* v = FindMember(m_value, key);
    // A missing member gives an empty string, never an exception.
    return v ? ValueText(*v) : std::string();
}

// The typed getters throw JsonMemberNotExist when the member is missing, and
// JsonMemberTypeMismatch on a wrong kind or out-of-range value.
int32_t CJsonObject::GetInt32Value(const std::string& key) const { return ReadInt32(RequireMember(m_value, key), key); }

uint32_t CJsonObject::GetUInt32Value(const std::string& key) const
{
    return ReadUInt32(RequireMember(m_value, key), key);
}

int64_t CJsonObject::GetInt64Value(const std::string& key) const { return ReadInt64(RequireMember(m_value, key), key); }

uint64_t CJsonObject::GetUInt64Value(const std::string& key) const
{
    return ReadUInt64(RequireMember(m_value, key), key);
}

bool CJsonObject::GetBoolValue(const std::string& key) const { return ReadBool(RequireMember(m_value, key), key); }

double CJsonObject::GetDoubleValue(const std::string& key) const { return ReadDouble(RequireMember(m_value, key), key); }

std::vector<std::string> CJsonObject::GetStringArrayValue(const std::string& key) const
{
    return ReadStringArray(RequireMember(m_value, key), key);
}

std::pair<bool, std::string> CJsonObject::GetPropertyStringValue(const std::string& key) const
{
    // The GetProperty reads return (false, default) when the member is missing or null, but still
    // throw on a wrong kind.
    const CJsonValue* v = OptionalMember(m_value, key);
    return v ? std::make_pair(true, ValueText(*v)) : std::make_pair(false, std::string());
}

std::pair<bool, int32_t> CJsonObject::GetPropertyInt32Value(const std::string& key) const
{
    const CJsonValue* v = OptionalMember(m_value, key);
    return v ? std::make_pair(true, ReadInt32(*v, key)) : std::make_pair(false, int32_t{0});
}

std::pair<bool, int64_t> CJsonObject::GetPropertyInt64Value(const std::string& key) const
{
    const CJsonValue* v = OptionalMember(m_value, key);
    return v ? std::make_pair(true, ReadInt64(*v, key)) : std::make_pair(false, int64_t{0});
}

std::pair<bool, bool> CJsonObject::GetPropertyBoolValue(const std::string& key) const
{
    const CJsonValue* v = OptionalMember(m_value, key);
    return v ? std::make_pair(true, ReadBool(*v, key)) : std::make_pair(false, false);
}

std::pair<bool, double> CJsonObject::GetPropertyDoubleValue(const std::string& key) const
{
    const CJsonValue* v = OptionalMember(m_value, key);
    return v ? std::make_pair(true, ReadDouble(*v, key)) : std::make_pair(false, 0.0);
}

std::pair<bool, std::vector<std::string>> CJsonObject::GetPropertyStringArrayValue(const std::string& key) const
{
    const CJsonValue* v = OptionalMember(m_value, key);
    return v ? std::make_pair(true, ReadStringArray(*v, key)) : std::make_pair(false, std::vector<std::string>());
}

void CJsonObject::SetStringValue(const std::string& key, const std::string& value)
{
    // Every setter throws if the view is not an object, adds a new member at the end, or
    // overwrites the first matching member in place.
    SetMember(m_value, key, MakeString(value));
}

void CJsonObject::SetInt32Value(const std::string& key, int32_t value) { SetMember(m_value, key, MakeInt(value)); }

// Every uint32 fits in int64, so it is stored as Int.
void CJsonObject::SetUInt32Value(const std::string& key, uint32_t value) { SetMember(m_value, key, MakeInt(value)); }

void CJsonObject::SetInt64Value(const std::string& key, int64_t value) { SetMember(m_value, key, MakeInt(value)); }

void CJsonObject::SetUInt64Value(const std::string& key, uint64_t value)
{
    // Follows the parser's rule: only values above INT64_MAX are stored as UInt.
    if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        SetMember(m_value, key, MakeInt(static_cast<int64_t>(value)));
        return;
    }
    auto v = CJsonValue::Make(Kind::UInt);
    v->uinteger = value;
    SetMember(m_value, key, std::move(v));
}

void CJsonObject::SetBoolValue(const std::string& key, bool value)
{
    auto v = CJsonValue::Make(Kind::Bool);
    v->boolean = value;
    SetMember(m_value, key, std::move(v));
}

void CJsonObject::SetNullValue(const std::string& key) { SetMember(m_value, key, CJsonValue::Make(Kind::Null)); }

void CJsonObject::SetDoubleValue(const std::string& key, double value)
{
    auto v = CJsonValue::Make(Kind::Double);
    v->real = value;
    SetMember(m_value, key, std::move(v));
}

void CJsonObject::SetDateValue(const std::string& key, double date)
{
    // The date is stored as text: date only here, date and time in SetDateTimeValue.
    SetMember(m_value, key, MakeString(DateText(date, false, key)));
}

void CJsonObject::SetDateTimeValue(const std::string& key, double date)
{
    SetMember(m_value, key, MakeString(DateText(date, true, key)));
}

void CJsonObject::SetStringArrayValue(const std::string& key, const std::vector<std::string>& values)
{
    auto v = CJsonValue::Make(Kind::Array);
    v->items.reserve(values.size());
    for (const auto& s : values) v->items.push_back(MakeString(s));
    SetMember(m_value, key, std::move(v));
}

void CJsonObject::SetInt32ArrayValue(const std::string& key, const std::vector<int32_t>& values)
{
    auto v = CJsonValue::Make(Kind::Array);
    v->items.reserve(values.size());
    for (int32_t n : values) v->items.push_back(MakeInt(n));
    SetMember(m_value, key, std::move(v));
}

JsonValuePtr CJsonObject::GetGeneralValue(const std::string& key) const
{
    // Returns a detached deep copy; changing it does not affect the document.
    return KELJsonInner::DeepCopy(RequireMember(m_value, key));
}

void CJsonObject::SetGeneralValue(const std::string& key, const JsonValuePtr& value)
{
    // A null pointer stores JSON null.
    SetMember(m_value, key, value ? KELJsonInner::DeepCopy(*value) : CJsonValue::Make(Kind::Null));
}

// ==================================================================== header accessors

namespace KELJsonDetail {

JsonDocumentPtr CopyToNewDocument(const JsonValuePtr& value)
{
    // A null value gives a document with the default empty-object root.
    return std::make_shared<CJsonDocument>(value ? KELJsonInner::DeepCopy(*value) : JsonValuePtr());
}

// Returns the member's own node, not a copy, so writes through it change the document. A null
// member gives nullptr when nullAllowed is set; otherwise it throws.
JsonValuePtr ObjectMember(const CJsonObject& object, const std::string& key, bool nullAllowed)
{
    JsonValuePtr parent = object.GetValue();
    size_t pos = (parent && parent->kind == Kind::Object) ? parent->Find(key) : std::string::npos;
    if (pos == std::string::npos) ThrowMissing(key);
    const JsonValuePtr& v = parent->members[pos].second;
    if (v->kind == Kind::Null && nullAllowed) return nullptr;
    if (v->kind != Kind::Object) ThrowKind(key, "Object");
    return v;
}

JsonValuePtr TryObjectMember(const CJsonObject& object, const std::string& key)
{
    JsonValuePtr parent = object.GetValue();
    size_t pos = (parent && parent->kind == Kind::Object) ? parent->Find(key) : std::string::npos;
    if (pos == std::string::npos) return nullptr;
    const JsonValuePtr& v = parent->members[pos].second;
    // Missing, null and non-object members all give nullptr without throwing.
    return v->kind == Kind::Object ? v : nullptr;
}

namespace {
void CheckElements(const CJsonValue& array, const std::string& key)
{
    for (const auto& item : array.items)
        if (item->kind != Kind::Object) ThrowKind(key, "Array Object");
}
}  // namespace

// Returns handles to the live elements. A null member gives an empty list, and any non-object
// element throws.
std::vector<JsonValuePtr> ObjectListMember(const CJsonObject& object, const std::string& key)
{
    JsonValuePtr parent = object.GetValue();
    size_t pos = (parent && parent->kind == Kind::Object) ? parent->Find(key) : std::string::npos;
    if (pos == std::string::npos) ThrowMissing(key);
    const JsonValuePtr& v = parent->members[pos].second;
    if (v->kind == Kind::Null) return {};
    if (v->kind != Kind::Array) ThrowKind(key, "Array");
    CheckElements(*v, key);
    return v->items;
}

// Reports through the status code instead of throwing: NotExist for a missing or null member,
// TypeMismatch for a non-array, and 0 on success. A non-object element still throws.
bool TryObjectListMember(const CJsonObject& object, const std::string& key, std::vector<JsonValuePtr>& elements)
{
    elements.clear();
    JsonValuePtr parent = object.GetValue();
    size_t pos = (parent && parent->kind == Kind::Object) ? parent->Find(key) : std::string::npos;
    const CJsonValue* v = pos == std::string::npos ? nullptr : parent->members[pos].second.get();
    if (!v || v->kind == Kind::Null) {
        object.SetStatusCode(KELCode::JsonMemberNotExist);
        return false;
    }
    if (v->kind != Kind::Array) {
        object.SetStatusCode(KELCode::JsonMemberTypeMismatch);
        return false;
    }
    CheckElements(*v, key);
    object.SetStatusCode(0);
    elements = v->items;
    return true;
}

JsonValuePtr AllocateObjectMember(CJsonObject& object, const std::string& key)
{
    static const char* const kPrefix = "AllocateObjectValueUniquePtr json member [";
    JsonValuePtr parent = object.GetValue();
    if (parent->kind != Kind::Object) {
        throw CKELException(KELCode::JsonMemberTypeMismatch, kPrefix + key + "] cannot be added: the value is not Object!");
    }
    size_t pos = parent->Find(key);
    if (pos == std::string::npos) {
        auto v = CJsonValue::Make(Kind::Object);
        // The new member's node is returned, so the caller fills it in place.
        parent->Append(key, v);
        return v;
    }
    JsonValuePtr v = parent->members[pos].second;
    // A null member becomes an empty object in place.
    if (v->kind == Kind::Null) v->Reset(Kind::Object);
    if (v->kind != Kind::Object) throw CKELException(KELCode::JsonMemberTypeMismatch, kPrefix + key + "] is not Object!");
    return v;
}

JsonValuePtr AllocateObjectListElement(CJsonObject& object, const std::string& key)
{
    static const char* const kPrefix = "AllocateObjectListValueUniquePtr json member [";
    JsonValuePtr parent = object.GetValue();
    if (parent->kind != Kind::Object) {
        throw CKELException(KELCode::JsonMemberTypeMismatch, kPrefix + key + "] cannot be added: the value is not Object!");
    }
    size_t pos = parent->Find(key);
    JsonValuePtr array;
    if (pos == std::string::npos) {
        array = CJsonValue::Make(Kind::Array);
        parent->Append(key, array);
    } else {
        array = parent->members[pos].second;
        // A null member becomes an empty array in place. Every existing element must be an object
        // before another is added.
        if (array->kind == Kind::Null) array->Reset(Kind::Array);
        if (array->kind != Kind::Array)
            throw CKELException(KELCode::JsonMemberTypeMismatch, kPrefix + key + "] is not array!");
        for (const auto& item : array->items)
            if (item->kind != Kind::Object)
                throw CKELException(KELCode::JsonMemberTypeMismatch, kPrefix + key + "] is not object array!");
    }
    auto element = CJsonValue::Make(Kind::Object);
    // The new element is appended at the end, and the returned handle writes into the document.
    array->items.push_back(element);
    return element;
}

void SetObjectMember(CJsonObject& object, const std::string& key, const CJsonObject& value)
{
    // The value's tree is copied before it is stored, so an object may be set as a member of
    // itself.
    SetMember(object.GetValue(), key, KELJsonInner::DeepCopy(*value.GetValue()));
}

void SetObjectListMember(CJsonObject& object, const std::string& key, const std::vector<const CJsonObject*>& values)
{
    auto array = CJsonValue::Make(Kind::Array);
    array->items.reserve(values.size());
    for (const CJsonObject* v : values)
        array->items.push_back(v ? KELJsonInner::DeepCopy(*v->GetValue()) : CJsonValue::Make(Kind::Null));
    SetMember(object.GetValue(), key, std::move(array));
}

// Unlike SetMember, this removes the first matching member and appends a fresh copy at the end
// under the new key spelling. Handles on the old node keep viewing the removed node.
void ReplaceMember(CJsonObject& object, const std::string& key, const CJsonObject& value)
{
    JsonValuePtr parent = object.GetValue();
    RequireObject(parent, key);
    JsonValuePtr copy = KELJsonInner::DeepCopy(*value.GetValue());
    size_t pos = parent->Find(key);
    if (pos != std::string::npos) parent->RemoveAt(pos);
    parent->Append(key, std::move(copy));
}

}  // namespace KELJsonDetail
