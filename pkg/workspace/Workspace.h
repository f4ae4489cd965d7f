#pragma once
// The installation's workspace: the folder above the folder that holds the
// running program. Paths come back absolute, "/"-separated ("\" turned into "/")
// and without a trailing separator.
#include "pkg/errors/Error.h"

#include <string>

namespace workspace {

// The folder that holds the running program.
errorhandler::Result<std::string> ProgramFolder();
// The workspace root.
errorhandler::Result<std::string> Root();
// The path made absolute (against the current folder) and lexically clean,
// without a trailing separator.
errorhandler::Result<std::string> Absolute(const std::string& path);
// Embedding and tests: the folder taken as the program's folder (empty: the real one).
void SetProgramFolderOverride(const std::string& dir);

}  // namespace workspace
