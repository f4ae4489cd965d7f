/*
 * Holds the process-wide database type that selects statement texts, looks a text up in a table by
 * that type, and splits name lists into XML documents that can each be bound as one value.
 */
#include "pkg/meta/Statements.h"

namespace meta {

DatabaseType CurrentDatabaseType;

errorhandler::Result<std::string> StatementFor(const StatementTable& table)
{
    auto it = table.find(CurrentDatabaseType);
    if (it == table.end()) return UnsupportedDatabase();
    return it->second;
}

errorhandler::Error UnsupportedDatabase()
{
    return errorhandler::Error::New("meta: no statement for the database type \"" + CurrentDatabaseType + "\"");
}

// Each item is 14 bytes of tags plus the escaped name; only &, < and > are escaped.
std::vector<std::string> generateXMLCondition(const std::vector<std::string>& names)
{
    // 16,384 less the 13 bytes of "<ROOT>" and "</ROOT>".
    constexpr size_t kContentLimit = 16371;
    std::vector<std::string> documents;
    std::string content;
    for (const auto& name : names) {
        std::string item = "<I><O>";
        for (char c : name) {
            switch (c) {
            case '&': item += "&amp;"; break;
            case '<': item += "&lt;"; break;
            case '>': item += "&gt;"; break;
            default: item += c;
            }
        }
        item += "</O></I>";
        // With 16360 bytes of content, a 14-byte item would reach 16374, so the document closes
        // first. The non-empty guard puts an oversized item alone in its own document.
        if (!content.empty() && content.size() + item.size() >= kContentLimit) {
            documents.push_back("<ROOT>" + content + "</ROOT>");
            content.clear();
        }
        content += item;
    }
    // This flushes the last document; an empty names list yields no document.
    if (!content.empty()) documents.push_back("<ROOT>" + content + "</ROOT>");
    return documents;
}

}  // namespace meta
