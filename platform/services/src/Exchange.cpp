/*
 * Builds the JSON answers and matches request paths against fixed segment patterns for the
 * services' Handle methods.
 */
#include "Exchange.h"

#include <nlohmann/json.hpp>

namespace platformservices {

Answer ErrorAnswer(int status, const std::string& text)
{
    Answer answer;
    answer.status = status;
    // The replace handler turns invalid UTF-8 in the text, which may come from request paths, into
    // U+FFFD instead of letting dump throw.
    answer.body = nlohmann::json({{"error", text}}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer;
}

Answer JsonAnswer(std::string json)
{
    Answer answer;
    answer.body = std::move(json);
    return answer;
}

bool MatchPath(const std::vector<std::string>& segments, std::initializer_list<const char*> pattern,
               std::vector<std::string>& captures)
{
    // Different lengths never match, so a pattern fixes the exact depth of its route.
    if (segments.size() != pattern.size()) return false;
    std::vector<std::string> found;
    size_t i = 0;
    for (const char* part : pattern) {
        if (std::string(part) == "*")
            found.push_back(segments[i]);
        else if (segments[i] != part)
            return false;
        ++i;
    }
    // captures is assigned only on success; after a failed match it keeps what it held.
    captures = std::move(found);
    return true;
}

}  // namespace platformservices
