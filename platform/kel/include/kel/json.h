#pragma once
// JSON objects of the platform layer.
//
// A document is a tree of values (CJsonValue). Every value is held by a shared
// pointer, so a value keeps its identity for as long as anything holds it: a
// handle on an element of an array stays valid and writable while siblings are
// appended, members are added or the array grows. A CJsonObject is a handle on
// one value of a document (a "view"); several handles may view values of one
// shared document, and what is written through one is seen through the others.
// A document has no lock of its own: one thread at a time works on it.
//
// Member names are matched without regard to ASCII letter case: two names match
// when they have the same length and are equal byte by byte after folding A-Z to
// a-z; of several matching members the first in member order wins. Members keep
// the order in which they were first added; a setter on an existing member
// replaces its value in place, and a member a setter adds keeps the spelling it
// was given.
//
// Dates: SetDateValue / SetDateTimeValue take the platform's date number (see
// kel/date.h) and store it as text "YYYY-MM-DD" / "YYYY-MM-DD HH:MM:SS" (with
// ".mmm" when the milliseconds are not zero).
//
// Errors are CKELException: a missing member 0xA4C0003E, a member of another kind
// 0xA4C00004 (texts below), a file that cannot be read or written
// KELCode::FileError, text that is not JSON KELCode::JsonFormatError. Nothing
// here writes a log record.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kel/exception.h"

struct CJsonValue;  // one value of a document; defined inside the library
class CJsonDocument;

using JsonValuePtr = std::shared_ptr<CJsonValue>;
using JsonDocumentPtr = std::shared_ptr<CJsonDocument>;

// The tree that views share.
class CJsonDocument {
public:
    CJsonDocument();  // its root is a new empty object
    explicit CJsonDocument(JsonValuePtr root);
    const JsonValuePtr& GetRoot() const { return m_root; }

private:
    JsonValuePtr m_root;
};

class CJsonObject {
public:
    // An empty object in a document of its own.
    CJsonObject();
    // A handle on `value` inside `document`; the document is shared, not copied.
    // A null value stands for the document's root; a null document for a new one.
    CJsonObject(JsonDocumentPtr document, JsonValuePtr value);
    // A deep copy in a document of its own.
    CJsonObject(const CJsonObject& other);
    // Replaces the viewed value by a deep copy of other's value (the handle keeps
    // viewing the same place of its document).
    CJsonObject& operator=(const CJsonObject& other);
    // Takes over other's handle; other is left as a new empty object.
    CJsonObject(CJsonObject&& other);
    // As the copy assignment.
    CJsonObject& operator=(CJsonObject&& other);
    virtual ~CJsonObject();

    // The shared document and the viewed value (for the view constructor).
    JsonDocumentPtr Share() const { return m_document; }
    JsonValuePtr GetValue() const { return m_value; }

    // Replace the viewed value by the object parsed from a file / a text; the
    // text must hold one JSON object.
    void CreateFromFile(const std::string& path);
    void CreateFrom(const std::string& text);
    // Parse a JSON array text and store it as member `key`.
    void CreateArrayFrom(const std::string& text, const std::string& key);
    // The value as compact JSON text (an object begins with "{" and ends with "}").
    std::string ToJson() const;
    // Write the value as JSON text (indented) to `path`, replacing the file; the
    // old file stays untouched when writing fails.
    void SaveToFile(const std::string& path) const;

    bool IsExist(const std::string& key) const;
    // Replaces the list's content by the member names, in member order.
    void GetAllKey(std::vector<std::string>& keys) const;

    // Plain reads.
    // Text of a member: a text as it is, a number in decimal, a boolean as
    // "true"/"false", an object or array as its JSON text; "" for a missing or
    // null member. Never throws.
    std::string GetStringValue(const std::string& key) const;
    // Numbers and booleans: a missing member throws 0xA4C0003E; a member of
    // another kind (or a number out of range) throws 0xA4C00004
    // "json member [key] is not Int32!" (Int64, UInt32, UInt64, Bool, Double).
    // Integral values are read from integers and from whole floating numbers;
    // a boolean is also read from an integer (0 false, other true).
    int32_t GetInt32Value(const std::string& key) const;
    uint32_t GetUInt32Value(const std::string& key) const;
    int64_t GetInt64Value(const std::string& key) const;
    uint64_t GetUInt64Value(const std::string& key) const;
    bool GetBoolValue(const std::string& key) const;
    double GetDoubleValue(const std::string& key) const;
    // The texts of an array member (each element as GetStringValue gives it);
    // missing throws 0xA4C0003E, a member that is not an array 0xA4C00004
    // "] is not Array!"; null gives an empty list.
    std::vector<std::string> GetStringArrayValue(const std::string& key) const;

    // Found-flag reads: (false, zero value) for a missing or null member; the
    // value of a member of another kind throws as the plain reads do.
    std::pair<bool, std::string> GetPropertyStringValue(const std::string& key) const;
    std::pair<bool, int32_t> GetPropertyInt32Value(const std::string& key) const;
    std::pair<bool, int64_t> GetPropertyInt64Value(const std::string& key) const;
    std::pair<bool, bool> GetPropertyBoolValue(const std::string& key) const;
    std::pair<bool, double> GetPropertyDoubleValue(const std::string& key) const;
    std::pair<bool, std::vector<std::string>> GetPropertyStringArrayValue(const std::string& key) const;

    // Setters: add the member, or replace the value of the first matching one.
    // Writing a member into a value that is not an object throws 0xA4C00004.
    void SetStringValue(const std::string& key, const std::string& value);
    void SetInt32Value(const std::string& key, int32_t value);
    void SetUInt32Value(const std::string& key, uint32_t value);
    void SetInt64Value(const std::string& key, int64_t value);
    // Stored as a signed integer while it fits one, so GetInt64Value reads it too.
    void SetUInt64Value(const std::string& key, uint64_t value);
    void SetBoolValue(const std::string& key, bool value);
    void SetDoubleValue(const std::string& key, double value);
    // The date number as "YYYY-MM-DD" (the time of day is dropped).
    void SetDateValue(const std::string& key, double date);
    // The date number as "YYYY-MM-DD HH:MM:SS[.mmm]".
    void SetDateTimeValue(const std::string& key, double date);
    void SetStringArrayValue(const std::string& key, const std::vector<std::string>& values);
    void SetInt32ArrayValue(const std::string& key, const std::vector<int32_t>& values);
    // The member holds JSON null (a reader then finds it as absent or null).
    void SetNullValue(const std::string& key);
    // A member's value of whatever kind, carried between objects:
    // GetGeneralValue gives a deep copy of member `key`'s value (missing:
    // 0xA4C0003E); SetGeneralValue sets member `key` to a deep copy of
    // `value` (added, or replaced in place; an empty pointer writes null).
    JsonValuePtr GetGeneralValue(const std::string& key) const;
    void SetGeneralValue(const std::string& key, const JsonValuePtr& value);

    // Status of the last tolerant list read (TryGetJsonObjectList): 0 when the
    // member was read, 0xA4C0003E when it was missing or null, 0xA4C00004 when it
    // was not an array.
    int32_t GetStatusCode() const { return m_status; }
    void SetStatusCode(int32_t code) const { m_status = code; }

private:
    JsonDocumentPtr m_document;
    JsonValuePtr m_value;
    mutable int32_t m_status = 0;
};

// Inner operations of the member accessors below (exported by the library).
namespace KELJsonDetail {
// A new document holding a deep copy of `value`; its root is the copy.
JsonDocumentPtr CopyToNewDocument(const JsonValuePtr& value);
// Member `key` as an object: missing 0xA4C0003E; not an object 0xA4C00004
// "] is not Object!"; null gives nullptr when nullAllowed, else 0xA4C00004.
JsonValuePtr ObjectMember(const CJsonObject& object, const std::string& key, bool nullAllowed);
// Member `key` as an object, or nullptr when it is missing, null or no object.
JsonValuePtr TryObjectMember(const CJsonObject& object, const std::string& key);
// Elements of array member `key` (null gives none); errors as GetJsonObjectList.
std::vector<JsonValuePtr> ObjectListMember(const CJsonObject& object, const std::string& key);
// As ObjectListMember, but a missing, null or non-array member sets the status
// code on `object` and gives false.
bool TryObjectListMember(const CJsonObject& object, const std::string& key, std::vector<JsonValuePtr>& elements);
JsonValuePtr AllocateObjectMember(CJsonObject& object, const std::string& key);
JsonValuePtr AllocateObjectListElement(CJsonObject& object, const std::string& key);
void SetObjectMember(CJsonObject& object, const std::string& key, const CJsonObject& value);
void SetObjectListMember(CJsonObject& object, const std::string& key, const std::vector<const CJsonObject*>& values);
void ReplaceMember(CJsonObject& object, const std::string& key, const CJsonObject& value);
}  // namespace KELJsonDetail

// ---------------------------------------------------------------------------
// Member accessors. T is CJsonObject or a class derived from it that has the
// view constructor (CEntity, CLink, ...). Member names match without regard to
// ASCII letter case. None of them logs.
//
// Errors:
//   missing member            0xA4C0003E "json member [" key "] not exist!"
//   not an object             0xA4C00004 "json member [" key "] is not Object!"
//   not an array              0xA4C00004 "json member [" key "] is not Array!"
//   an element not an object  0xA4C00004 "json member [" key "] is not Array Object!"

// The two object reads. GetJsonObject copies and refuses null; GetSharedJsonObject
// views the member in place and answers an empty pointer for null. Where a
// caller's description reads GetJsonObject as a view whose writes must reach the
// document, or as a read that gives an empty pointer for a null member, the code
// calls GetSharedJsonObject.
//
// Copying read: a new object (its own document) holding a deep copy of the
// member, members in order. A null member is "not an object".
template <class T = CJsonObject>
std::shared_ptr<T> GetJsonObject(const CJsonObject& object, const std::string& key)
{
    JsonDocumentPtr copy = KELJsonDetail::CopyToNewDocument(KELJsonDetail::ObjectMember(object, key, false));
    return std::make_shared<T>(copy, copy->GetRoot());
}

// Same as GetJsonObject (the name some callers use for the copying read).
template <class T = CJsonObject>
std::shared_ptr<T> GetJsonObjectCopy(const CJsonObject& object, const std::string& key)
{
    return GetJsonObject<T>(object, key);
}

// Viewing read: a handle on the member inside the same document (writes go to
// the document); an empty pointer for a null member.
template <class T = CJsonObject>
std::shared_ptr<T> GetSharedJsonObject(const CJsonObject& object, const std::string& key)
{
    JsonValuePtr value = KELJsonDetail::ObjectMember(object, key, true);
    if (!value) return {};
    return std::make_shared<T>(object.Share(), value);
}

// Tolerant copying read: a deep copy of the member, or an empty pointer when it
// is missing, null or not an object. Never throws for the member's state.
template <class T = CJsonObject>
std::shared_ptr<T> TryGetJsonObject(const CJsonObject& object, const std::string& key)
{
    JsonValuePtr value = KELJsonDetail::TryObjectMember(object, key);
    if (!value) return {};
    JsonDocumentPtr copy = KELJsonDetail::CopyToNewDocument(value);
    return std::make_shared<T>(copy, copy->GetRoot());
}

// Handles on the elements of an array member, in array order (a null member
// gives an empty list). The list is a container of its own; the handles view the
// elements inside the document.
template <class T = CJsonObject>
std::vector<std::shared_ptr<T>> GetJsonObjectList(const CJsonObject& object, const std::string& key)
{
    std::vector<std::shared_ptr<T>> list;
    for (const JsonValuePtr& v : KELJsonDetail::ObjectListMember(object, key))
        list.push_back(std::make_shared<T>(object.Share(), v));
    return list;
}

// As GetJsonObjectList, but every element is a deep copy in a document of its own.
template <class T = CJsonObject>
std::vector<std::shared_ptr<T>> GetJsonObjectListCopy(const CJsonObject& object, const std::string& key)
{
    std::vector<std::shared_ptr<T>> list;
    for (const JsonValuePtr& v : KELJsonDetail::ObjectListMember(object, key)) {
        JsonDocumentPtr copy = KELJsonDetail::CopyToNewDocument(v);
        list.push_back(std::make_shared<T>(copy, copy->GetRoot()));
    }
    return list;
}

// Tolerant list read: (found, handles on the elements). A missing or null member
// sets the object's status code to 0xA4C0003E and gives (false, {}); a member
// that is not an array sets it to 0xA4C00004 and gives (false, {}); an element
// that is not an object still throws "] is not Array Object!". A member read
// sets the status code to 0.
template <class T = CJsonObject>
std::pair<bool, std::vector<std::shared_ptr<T>>> TryGetJsonObjectList(const CJsonObject& object, const std::string& key)
{
    std::pair<bool, std::vector<std::shared_ptr<T>>> result;
    std::vector<JsonValuePtr> elements;
    result.first = KELJsonDetail::TryObjectListMember(object, key, elements);
    for (const JsonValuePtr& v : elements) result.second.push_back(std::make_shared<T>(object.Share(), v));
    return result;
}

// The object member `key` as an owned handle (sharing the document), created as
// an empty object when missing or null. Another kind: 0xA4C00004
// "AllocateObjectValueUniquePtr json member [" key "] is not Object!".
template <class T = CJsonObject>
std::unique_ptr<T> AllocateObjectValueUniquePtr(CJsonObject& object, const std::string& key)
{
    JsonValuePtr value = KELJsonDetail::AllocateObjectMember(object, key);
    return std::make_unique<T>(object.Share(), value);
}

// What AllocateObjectListValueUniquePtr gives: (created, new element). It also
// stands for the element itself (-> and *) and converts to the owned handle, so
// both "auto [created, element] = ..." and "std::unique_ptr<T> e = ..." read it.
template <class T>
struct CJsonAllocation {
    bool first = false;         // a new element was appended (failures throw instead)
    std::unique_ptr<T> second;  // the new element, viewed inside the document
    T* operator->() const { return second.get(); }
    T& operator*() const { return *second; }
    operator std::unique_ptr<T>() && { return std::move(second); }
};

// Appends a new empty object to the array member `key` (the array is created
// when missing or null) and returns (created, owned handle on it). Not an
// array: 0xA4C00004 "AllocateObjectListValueUniquePtr json member [" key "] is
// not array!"; an element that is not an object: "... ] is not object array!".
template <class T = CJsonObject>
CJsonAllocation<T> AllocateObjectListValueUniquePtr(CJsonObject& object, const std::string& key)
{
    JsonValuePtr value = KELJsonDetail::AllocateObjectListElement(object, key);
    return CJsonAllocation<T>{true, std::make_unique<T>(object.Share(), value)};
}

// Member `key` gets a deep copy of `value` (added, or replaced in place).
inline void SetJsonObject(CJsonObject& object, const std::string& key, const CJsonObject& value)
{
    KELJsonDetail::SetObjectMember(object, key, value);
}

// Member `key` gets an array of deep copies of the list's objects, in list order
// (an empty pointer becomes null).
template <class T>
void SetJsonObjectList(CJsonObject& object, const std::string& key, const std::vector<std::shared_ptr<T>>& values)
{
    std::vector<const CJsonObject*> plain;
    plain.reserve(values.size());
    for (const auto& v : values) plain.push_back(v.get());
    KELJsonDetail::SetObjectListMember(object, key, plain);
}

// Member replacement: the first member whose name matches `key` is removed, then
// `key` (as given) is appended with a deep copy of `value`.
inline void ReplaceJsonMember(CJsonObject& object, const std::string& key, const CJsonObject& value)
{
    KELJsonDetail::ReplaceMember(object, key, value);
}

// A deep copy of a whole object in a document of its own.
template <class T = CJsonObject>
std::shared_ptr<T> CopyJsonObject(const CJsonObject& object)
{
    JsonDocumentPtr copy = KELJsonDetail::CopyToNewDocument(object.GetValue());
    return std::make_shared<T>(copy, copy->GetRoot());
}
