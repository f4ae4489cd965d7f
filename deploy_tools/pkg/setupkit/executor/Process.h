#pragma once
// Starting a client program: an argument vector (no shell, no command-line
// parsing), extra environment entries, optional standard input, and both output
// streams captured apart.
#include <string>
#include <utility>
#include <vector>

namespace setupkit::executor {

struct ProcessOptions {
    // Added to (or replacing in) the inherited environment of the child only.
    std::vector<std::pair<std::string, std::string>> env;
    // Written to the child's standard input, which is then closed; without it the
    // child reads from /dev/null.
    std::string input;
    bool hasInput = false;
};

struct ProcessResult {
    bool started = false;
    std::string startError;  // why the program could not be started
    std::string waitError;   // why its end could not be awaited
    int exitCode = -1;       // when it ended normally
    int signal = 0;          // when a signal ended it
    std::string out;         // standard output, raw bytes
    std::string err;         // standard error, raw bytes

    bool Succeeded() const { return started && waitError.empty() && signal == 0 && exitCode == 0; }
    // "exit status N" or "signal: N" in the failure case, empty on success.
    std::string FailureText() const;
};

// Runs the program (looked up on PATH when the text holds no "/") to its end.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

}  // namespace setupkit::executor
