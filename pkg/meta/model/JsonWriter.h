#pragma once
// The JSON writer of the element documents (used by the model's own units).
// Compact form: no white space. Indented form: every member and list entry on a
// line of its own, one tab per level, a blank after each colon, empty lists and
// objects as [] and {}. Texts escape '"', '\\', control characters and "<", ">",
// "&"; a text that is not UTF-8 makes the writer fail.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace meta {

class JsonWriter {
public:
    explicit JsonWriter(bool indent) : m_indent(indent) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void String(std::string_view text);
    void Int(int64_t value);
    void Bool(bool value);
    void Null();
    // A value that is JSON text already, written as it is.
    void Raw(std::string_view json);

    // The first failure, empty when none.
    const std::string& Error() const { return m_error; }
    std::string Take() { return std::move(m_out); }

private:
    void BeginValue();
    void Open(char c);
    void Close(char c);
    void NewLine(size_t depth);
    void Quote(std::string_view text);

    std::string m_out;
    std::string m_error;
    bool m_indent;
    bool m_afterKey = false;
    std::vector<size_t> m_entries;  // entries written so far in each open container
};

}  // namespace meta
