#pragma once
// The JSON files the panel writes for the strategies: their texts escape
// markup characters as the files have always been written, and a file is
// replaced whole, so no reader ever sees half of it. The JSON the panel reads
// of them (version-folder files, strategy results) names its members in either
// case, so members are found exactly or else without regard to ASCII case.
#include "pkg/errors/Error.h"

#include <nlohmann/json_fwd.hpp>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace jsontext {

// A JSON text with "<", ">", "&", U+2028 and U+2029 as "\u003c", "\u003e",
// "\u0026", "\u2028" and "\u2029". Outside strings JSON has none of them, so
// each one stands in a string.
std::string EscapeMarkup(const std::string& json);

// Writes the content to a new file beside the target (mode as given, less the
// process's umask) and renames it over the target; on failure the target is
// untouched and the new file removed.
errorhandler::Error WriteReplacing(const std::string& target, const std::string& content, mode_t mode);

// The member of an object (an exact match first, else the first whose name
// folds to the key); null for a missing member or when j is no object.
const nlohmann::json* FoldedMember(const nlohmann::json& j, std::string_view key);

// A text member; a missing or null one leaves out unchanged.
errorhandler::Error FoldedString(const nlohmann::json& j, std::string_view key, std::string& out);

}  // namespace jsontext
