#pragma once
// The value types of the metadata element documents and the outcome of their
// encoding and decoding.
//
// A List or Map is null until it is set: a null one is written as null, a set
// but empty one as [] or {}. Any entry makes it set; SetNull() and SetEmpty()
// say which of the two an empty one is. Map keys are kept in ascending byte
// order, which is the order they are written in.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace meta {

// A container that also knows whether it was ever set.
template <class C>
class Nullable : public C {
public:
    using C::C;
    Nullable() = default;
    bool IsNull() const { return m_null && this->empty(); }
    void SetNull()
    {
        this->clear();
        m_null = true;
    }
    void SetEmpty()
    {
        this->clear();
        m_null = false;
    }
    static Nullable Empty()
    {
        Nullable n;
        n.m_null = false;
        return n;
    }

private:
    bool m_null = true;
};

template <class T>
using List = Nullable<std::vector<T>>;
template <class V>
using Map = Nullable<std::map<std::string, V>>;

using TextList = List<std::string>;
using TextMap = Map<std::string>;

// Any JSON value, kept as the compact JSON text that decoding makes of it
// (object members in byte order, the writer's escapes) and written as it is;
// an empty text is a value never set, written as null.
struct AnyValue {
    std::string json;
    friend bool operator==(const AnyValue&, const AnyValue&) = default;
};

// An encoding or decoding failure; empty when there was none.
class JsonError {
public:
    JsonError() = default;
    explicit JsonError(std::string text) : m_text(std::move(text)) {}
    explicit operator bool() const { return !m_text.empty(); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// The JSON text of an encoding, or its error.
struct Encoded {
    std::string data;
    JsonError err;
};

}  // namespace meta
