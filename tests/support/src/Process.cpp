/*
 * Starts child processes with posix_spawn. Each child reads stdin from /dev/null, writes stdout
 * and stderr to files, and leads a new process group so signals reach its whole tree. Run waits
 * for a command and returns its exit code and output. ChildProcess keeps a long-running process
 * with its logs in a folder until Stop or destruction. FreePort and WaitForPort pick a loopback
 * port and wait until something accepts connections on it.
 */
#include "testsupport/Process.h"

#include "testsupport/Env.h"
#include "testsupport/TempDir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Copies the current environment and then lets extra override entries by name. Entries without '='
// are dropped, and the result comes out sorted by name.
std::vector<std::string> BuildEnv(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (auto& [k, v] : extra) all[k] = v;
    std::vector<std::string> out;
    for (auto& [k, v] : all) out.push_back(k + "=" + v);
    return out;
}

int Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv, const std::string& cwd,
          const std::string& outPath, const std::string& errPath)
{
    if (argv.empty()) throw std::invalid_argument("empty argument vector");
    std::vector<char*> args;
    // posix_spawn takes non-const char pointers; the strings outlive the call because argv and
    // envStore stay in scope.
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore = BuildEnv(extraEnv);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // An empty cwd keeps the parent's working directory.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Process group 0 makes the child's pid its group id. This is what lets Stop signal the child
    // and all its descendants with kill(-pid).
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] and returns an error number rather than setting
    // errno.
    int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

int DecodeStatus(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A signal death maps to 128 plus the signal number, as shells report it, so SIGKILL (9) gives
    // 137. Any other status gives -1.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv, const std::string& cwd)
{
    TempDir dir("run");
    std::string out = (dir / "out").string(), err = (dir / "err").string();
    int pid = Spawn(argv, extraEnv, cwd, out, err);
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult r;
    r.exitCode = DecodeStatus(status);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logDir,
                           const std::map<std::string, std::string>& extraEnv, const std::string& cwd)
{
    // The random tag keeps the log files of several children in one folder apart.
    std::string tag = RandomSuffix(6);
    std::filesystem::create_directories(logDir);
    m_outPath = logDir + "/child-" + tag + ".out";
    m_errPath = logDir + "/child-" + tag + ".err";
    m_pid = Spawn(argv, extraEnv, cwd, m_outPath, m_errPath);
}

ChildProcess::~ChildProcess() { Stop(); }

// When the child has exited, it is reaped, its decoded status stored, and m_pid set to -1. Later
// calls then return false without calling waitpid.
bool ChildProcess::Running()
{
    if (m_pid <= 0) return false;
    int status = 0;
    pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        m_status = DecodeStatus(status);
        m_pid = -1;
        return false;
    }
    return true;
}

// Polls every 20 ms and returns -1 on timeout, otherwise the stored exit status.
int ChildProcess::Wait(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running()) {
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

void ChildProcess::Stop()
{
    if (!Running()) return;
    // SIGTERM goes to the whole group first; SIGKILL follows only if the child is still running
    // after five seconds.
    kill(-m_pid, SIGTERM);
    if (Wait(5000) == -1 && m_pid > 0) {
        kill(-m_pid, SIGKILL);
        Wait(5000);
    }
}

// Returns an empty string if the log file cannot be read.
std::string ChildProcess::Stdout() const
{
    try {
        return ReadFile(m_outPath);
    } catch (...) {
        return "";
    }
}

std::string ChildProcess::Stderr() const
{
    try {
        return ReadFile(m_errPath);
    } catch (...) {
        return "";
    }
}

// Rereads the whole stdout file every 20 ms until the text appears or the timeout passes.
bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (Stdout().find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Binding loopback port 0 lets the kernel choose a port. Closing the socket frees it again, so
// another process may take it before the caller uses it.
int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Opens a fresh socket for each attempt, 25 ms apart. A successful connect means a listener is up.
bool WaitForPort(int port, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        close(fd);
        if (ok) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

}  // namespace testsupport
