/*
 * Looks up object members by name, trying an exact match first and then scanning for a name equal
 * under ASCII case folding. FoldedString builds on FoldedMember to read a text member.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/ResultJson.h"

#include "pkg/web/Bind.h"

namespace upgrade_api {

namespace {

// Only A to Z are folded; other bytes, non-ASCII ones included, must match exactly.
bool EqualFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const nlohmann::json* FoldedMember(const nlohmann::json& j, std::string_view key)
{
    if (!j.is_object()) return nullptr;
    auto exact = j.find(std::string(key));
    // An exact match wins even when another member would also match after folding.
    if (exact != j.end()) return &*exact;
    // nlohmann::json keeps object members sorted by key, so "first" means first in that order.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (EqualFolded(it.key(), key)) return &*it;
    }
    return nullptr;
}

errorhandler::Error FoldedString(const nlohmann::json& j, std::string_view key, std::string& out)
{
    const nlohmann::json* v = FoldedMember(j, key);
    if (v == nullptr || v->is_null()) return {};
    // A present, non-null member that is not a string is an error, and out stays unchanged.
    if (!v->is_string()) return web::MemberKindError(std::string(key), "a text");
    out = v->get<std::string>();
    return {};
}

}  // namespace upgrade_api
