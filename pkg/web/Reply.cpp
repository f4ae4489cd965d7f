/*
 * Builds JSON error replies: RespondError takes the request language, sends a KELError with the
 * status its level maps to, and wraps any other error as a level-1 record carrying the caller's
 * status.
 */
#include "pkg/web/Reply.h"

#include "pkg/web/Context.h"

#include <map>
#include <nlohmann/json.hpp>

namespace webfrm {

std::string GetLanguage(const web::Context& c)
{
    std::string lang = c.Header("X-VORN-Lang");
    if (lang.empty() || lang == "null") return "zh-cn";
    return lang;
}

}  // namespace webfrm

namespace kelwebserverhelper {

namespace {
const std::map<uint32_t, int>& StatusTable()
{
    static const std::map<uint32_t, int> table = {{1, 500}, {2, 403}, {3, 200}};
    return table;
}

std::string JsonStringBody(const std::string& s)
{
    // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing; dump gives a
    // quoted, escaped literal, so for a"b it yields "a\"b" and the substr keeps a\"b for the
    // template's own quotes.
    std::string quoted = nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}
}  // namespace

int KELError2HTTPStatus(uint32_t level)
{
    auto it = StatusTable().find(level);
    return it == StatusTable().end() ? 500 : it->second;
}

std::string KELError2JSON(const std::string& /*language: no dictionary exists*/, const KELError& record)
{
    // The code prints as upper-case hex, and the solution field is always empty.
    return errorhandler::Sprintf("{\"code\":\"0x%X\", \"error\":\"%s\", \"level\":%d, \"solution\": \"%s\"}", record.Code,
                                 JsonStringBody(record.Error()), static_cast<int>(record.Level), std::string());
}

void RespondError(web::Context& c, int status, const Error& err)
{
    std::string lang = webfrm::GetLanguage(c);
    if (const KELError* k = err.AsKEL()) {
        c.JSONText(KELError2HTTPStatus(k->Level), KELError2JSON(lang, *k));
        return;
    }
    KELError record{0xa4c00000, err.Text(), 1, 0};
    c.JSONText(status, KELError2JSON(lang, record));
}

}  // namespace kelwebserverhelper
