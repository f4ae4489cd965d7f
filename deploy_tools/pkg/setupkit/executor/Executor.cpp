/*
 * Runs a program through RunProcess and joins its output into one UTF-8 text: standard output,
 * then standard error, each decoded separately, then the failure text if the run failed. A failed
 * result carries that text together with the error, so callers keep the client's output.
 */
#include "deploy_tools/pkg/setupkit/executor/Executor.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/executor/DecodedWriter.h"
#include "deploy_tools/pkg/setupkit/multilanguage/Multilanguage.h"

namespace setupkit::executor {

using errorhandler::Error;
using errorhandler::Result;

std::string ResolveLanguage(const std::string& language)
{
    // A given language wins. Otherwise the operating system's first reported language is used, or
    // empty when detection fails.
    if (!language.empty()) return language;
    Result<std::vector<std::string>> os = multilanguage::GetOSInstalledLanguages();
    if (os.err || os.value.empty()) return {};
    return os.value.front();
}

Result<std::string> ExecCommand(const std::string& program, const std::string& language,
                                const std::vector<std::string>& args, const ProcessOptions& options,
                                OutputDecoding decoding)
{
    // An empty language decodes nothing (see DecodedWriter).
    std::string lang = decoding == OutputDecoding::Utf8 ? std::string() : ResolveLanguage(language);
    ProcessResult r = RunProcess(program, args, options);

    std::string output;
    for (const std::string* stream : {&r.out, &r.err}) {
        // Each stream gets a fresh writer, so a partial character at the end of stdout is never
        // joined to stderr.
        DecodedWriter w(lang);
        w.Write(*stream);
        w.Flush();
        output += w.TakeOutput();
    }
    if (r.Succeeded()) return output;

    Error err = Error::New(r.FailureText());
    AdminLogger().ErrErr(r.started ? "cmd.Wait" : "cmd.Start", err);
    output += err.Text();
    return Result<std::string>(std::move(output), err);
}

}  // namespace setupkit::executor
