#pragma once
// Child processes started with an argument vector (no shell).
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a program to its end and captures both outputs.
RunResult Run(const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& extraEnv = {},
              const std::string& cwd = "");

// A long-running child (a server under test); its outputs go to files.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& logDir,
                 const std::map<std::string, std::string>& extraEnv = {}, const std::string& cwd = "");
    ~ChildProcess();  // SIGTERM, then SIGKILL
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    int Pid() const { return m_pid; }
    bool Running();
    // Waits for the end (up to timeoutMs); returns the exit code or -1 when still running.
    int Wait(int timeoutMs);
    void Stop();
    std::string Stdout() const;
    std::string Stderr() const;
    // Waits until the standard output contains the text (up to timeoutMs).
    bool WaitForOutput(const std::string& text, int timeoutMs);

private:
    int m_pid = -1;
    int m_status = -1;
    std::string m_outPath, m_errPath;
};

int FreePort();
// True when a TCP connect to 127.0.0.1:port succeeds within timeoutMs.
bool WaitForPort(int port, int timeoutMs);

}  // namespace testsupport
