#pragma once
// Decoding of JSON texts (request bodies and the installation's JSON files) into
// records: members the record does not have are ignored, missing (or null)
// members keep their zero values, a member of the wrong kind is an error. Error
// texts never quote the text.
#include "pkg/errors/Error.h"

#include <cstdint>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace web {

using errorhandler::Error;
using errorhandler::Result;

// The body as a JSON object (null counts as an empty object).
Result<nlohmann::json> BindJSON(const std::string& body);
// Reads one member into out when present and not null.
Error BindString(const nlohmann::json& obj, const char* key, std::string& out);
Error BindInt(const nlohmann::json& obj, const char* key, int64_t& out);
Error BindBool(const nlohmann::json& obj, const char* key, bool& out);
// A JSON object of texts (null when the member is missing or null).
Error BindStringMap(const nlohmann::json& obj, const char* key, std::optional<std::map<std::string, std::string>>& out);
// A JSON object of texts, merged into out.
Error BindStringMap(const nlohmann::json& obj, const char* key, std::map<std::string, std::string>& out);
// A JSON array of texts, appended to out (null when the member is missing or null).
Error BindStringList(const nlohmann::json& obj, const char* key, std::optional<std::vector<std::string>>& out);
Error BindStringList(const nlohmann::json& obj, const char* key, std::vector<std::string>& out);
// The error of a member of the wrong kind: json: member "<key>" must be <kind>.
Error MemberKindError(const std::string& key, const char* kind);

}  // namespace web
