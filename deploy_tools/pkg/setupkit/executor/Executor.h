#pragma once
// Runs a database vendor's SQL client and gives back its output: standard
// output, then standard error, each decoded by the run's language (see
// DecodedWriter), then on failure the failure's text. The client is started with
// an argument vector; neither its arguments nor its environment are logged or
// returned.
#include "deploy_tools/pkg/setupkit/executor/Process.h"
#include "pkg/errors/Error.h"

#include <string>
#include <vector>

namespace setupkit::executor {

// How a run's output becomes UTF-8.
enum class OutputDecoding {
    ByLanguage,  // from GBK, from Big5 or unchanged, as the run's language says
    Utf8,        // the client was told to write UTF-8: taken unchanged whatever the language
};

// An empty language is replaced by the first language the operating system
// reports; when none is detected the output is not decoded.
errorhandler::Result<std::string> ExecCommand(const std::string& program, const std::string& language,
                                              const std::vector<std::string>& args, const ProcessOptions& options = {},
                                              OutputDecoding decoding = OutputDecoding::ByLanguage);

// The language that decides the decoding of a run's output.
std::string ResolveLanguage(const std::string& language);

}  // namespace setupkit::executor
