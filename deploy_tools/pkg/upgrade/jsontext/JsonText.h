#pragma once
// The JSON files the panel writes for the strategies: their texts escape
// markup characters as the files have always been written, and a file is
// replaced whole, so no reader ever sees half of it.
#include "pkg/errors/Error.h"

#include <sys/types.h>

#include <string>

namespace jsontext {

// A JSON text with "<", ">", "&", U+2028 and U+2029 as "\u003c", "\u003e",
// "\u0026", "\u2028" and "\u2029". Outside strings JSON has none of them, so
// each one stands in a string.
std::string EscapeMarkup(const std::string& json);

// Writes the content to a new file beside the target (mode as given, less the
// process's umask) and renames it over the target; on failure the target is
// untouched and the new file removed.
errorhandler::Error WriteReplacing(const std::string& target, const std::string& content, mode_t mode);

}  // namespace jsontext
