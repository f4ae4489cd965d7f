#pragma once
// Reading the result texts of strategy steps: member names match exactly or
// else without regard to ASCII case, as the runner's results name them in
// either form.
#include "pkg/errors/Error.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace upgrade_api {

// The member of an object (an exact match first, else the first whose name
// folds to the key); null for a missing member or when j is no object.
const nlohmann::json* FoldedMember(const nlohmann::json& j, std::string_view key);

// A text member; a missing or null one leaves out unchanged.
errorhandler::Error FoldedString(const nlohmann::json& j, std::string_view key, std::string& out);

}  // namespace upgrade_api
