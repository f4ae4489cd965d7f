/*
 * Spawns a child with posix_spawnp, connecting its standard input to a pipe or /dev/null and its
 * output and error to two more pipes. One poll loop then pumps all three pipes until each is
 * closed, and the child is reaped afterwards. The child's environment is the panel's own with the
 * option entries replacing inherited entries of the same name. FailureText reports the first
 * failure in this order: start error, wait error, signal, exit status.
 */
#include "deploy_tools/pkg/setupkit/executor/Process.h"

#include "pkg/sys/Sigpipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace setupkit::executor {

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    bool Open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void Close(int i)
    {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    // This closes any end still open on every return path, early start failures included.
    ~Pipe()
    {
        Close(0);
        Close(1);
    }
};

// Writes to a pipe whose reader may have gone without letting SIGPIPE end the process.
ssize_t WriteNoSigpipe(int fd, const char* data, size_t n)
{
    sys::SigpipeBlock block;
    return ::write(fd, data, n);
}

}  // namespace

std::string ProcessResult::FailureText() const
{
    if (!started) return startError;
    if (!waitError.empty()) return waitError;
    if (signal != 0) return "signal: " + std::to_string(signal);
    if (exitCode != 0) return "exit status " + std::to_string(exitCode);
    return {};
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const ProcessOptions& options)
{
    ProcessResult result;
    if (program.empty()) {
        result.startError = "start: no program given";
        return result;
    }

    // Environment: inherited entries, with the extra ones replacing same-named ones.
    std::map<std::string, std::string> extra(options.env.begin(), options.env.end());
    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        std::string name = entry.substr(0, eq);
        // An option PGPASSWORD=x drops an inherited PGPASSWORD=y. An entry without "=" is matched
        // by its whole text.
        if (extra.count(name)) continue;
        envStore.push_back(std::move(entry));
    }
    // std::map orders the extra entries by name, and a name repeated in options.env keeps its
    // first value.
    for (const auto& [k, v] : extra) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStore;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);

    Pipe out, err, in;
    if (!out.Open() || !err.Open() || (options.hasInput && !in.Open())) {
        result.startError = std::string("start ") + program + ": " + std::strerror(errno);
        return result;
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (options.hasInput) {
        posix_spawn_file_actions_adddup2(&fa, in.fd[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&fa, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err.fd[1], 2);
    // The child gets nothing else of the panel (listening sockets, files).
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        result.startError = std::string("start ") + program + ": " + std::strerror(rc);
        return result;
    }
    // The parent drops the child's pipe ends; otherwise read would never see end of file once the
    // child exits.
    result.started = true;
    out.Close(1);
    err.Close(1);
    in.Close(0);

    size_t written = 0;
    // With empty input the write end is closed at once, so the child reads end of file immediately
    // and the loop never polls that end.
    if (options.hasInput && options.input.empty()) in.Close(1);
    // Non-blocking writes let the loop keep draining output while the child is not reading its
    // input, so neither side stalls on a full pipe.
    if (in.fd[1] >= 0) ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);

    char buf[4096];
    // A poll error other than EINTR leaves the loop early and goes straight to waiting.
    while (out.fd[0] >= 0 || err.fd[0] >= 0 || in.fd[1] >= 0) {
        pollfd fds[3];
        int n = 0;
        int iOut = -1, iErr = -1, iIn = -1;
        if (out.fd[0] >= 0) { iOut = n; fds[n++] = {out.fd[0], POLLIN, 0}; }
        if (err.fd[0] >= 0) { iErr = n; fds[n++] = {err.fd[0], POLLIN, 0}; }
        if (in.fd[1] >= 0) { iIn = n; fds[n++] = {in.fd[1], POLLOUT, 0}; }
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto drain = [&](int idx, Pipe& p, std::string& sink) {
            if (idx < 0 || fds[idx].revents == 0) return;
            // Each ready stream gets one read per round. A hang-up also marks it ready, and the
            // read then returns 0, which closes the end.
            ssize_t r = ::read(p.fd[0], buf, sizeof(buf));
            if (r > 0) {
                sink.append(buf, static_cast<size_t>(r));
            } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                p.Close(0);
            }
        };
        drain(iOut, out, result.out);
        drain(iErr, err, result.err);
        if (iIn >= 0 && fds[iIn].revents != 0) {
            ssize_t w = WriteNoSigpipe(in.fd[1], options.input.data() + written, options.input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            // The input end closes once every byte is written or a real write error occurs, such
            // as EPIPE when the child stops reading.
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written >= options.input.size()) in.Close(1);
        }
    }

    int status = 0;
    // Interrupted waits are retried. Any other failure sets waitError and leaves exitCode at -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.waitError = std::string("wait: ") + std::strerror(errno);
            return result;
        }
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        // exitCode becomes -1 as well, so Succeeded fails on both fields.
        result.exitCode = -1;
    }
    return result;
}

}  // namespace setupkit::executor
