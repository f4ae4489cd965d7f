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

template <class T>
class List : public std::vector<T> {
public:
    using std::vector<T>::vector;
    List() = default;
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
    static List Empty()
    {
        List list;
        list.m_null = false;
        return list;
    }

private:
    bool m_null = true;
};

template <class V>
class Map : public std::map<std::string, V> {
public:
    using std::map<std::string, V>::map;
    Map() = default;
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

private:
    bool m_null = true;
};

using TextList = List<std::string>;
using TextMap = Map<std::string>;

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
