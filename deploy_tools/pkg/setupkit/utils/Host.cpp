/*
 * Gives start-up what it needs from the host: a TCP port the system hands out, the host's IPv4
 * addresses, and a run of the platform's browser opener. GetFreePort and GetHostIpAddresses work
 * only through socket and interface calls. OpenURL looks up CurrentOS in BrowserOpeners, starts
 * that program with posix_spawnp and waits for it to end. The only state the functions share is
 * the constant opener table.
 */
#include "deploy_tools/pkg/setupkit/utils/Host.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "pkg/log/Logger.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Passed to posix_spawnp so the opener starts with the panel's own environment.
extern char** environ;

namespace setupkit::utils {

using errorhandler::Error;

errorhandler::Result<int> GetFreePort()
{
    // IPv4 stream sockets only; service "0" lets the system choose the port when the socket is
    // bound.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int rc = getaddrinfo("localhost", "0", &hints, &res);
    if (rc != 0) return Error::New(std::string("lookup localhost: ") + gai_strerror(rc));
    // SOCK_CLOEXEC keeps the probe socket out of any process spawned while it is open.
    int fd = socket(res->ai_family, res->ai_socktype | SOCK_CLOEXEC, res->ai_protocol);
    if (fd < 0) {
        int e = errno;
        freeaddrinfo(res);
        return Error::New(std::string("listen tcp localhost:0: ") + std::strerror(e));
    }
    // bind and listen share one message; errno is saved first because close and freeaddrinfo may
    // change it.
    if (bind(fd, res->ai_addr, res->ai_addrlen) != 0 || listen(fd, 1) != 0) {
        int e = errno;
        close(fd);
        freeaddrinfo(res);
        return Error::New(std::string("listen tcp localhost:0: ") + std::strerror(e));
    }
    freeaddrinfo(res);
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    // Reads the port the system assigned at bind; ntohs turns network order into host order, so
    // the bytes 0x1F 0x90 give 8080.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    // The probe is closed before returning, so the caller gets a port number with nothing bound to
    // it and binds it afresh.
    close(fd);
    return port;
}

std::vector<std::string> GetHostIpAddresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    // Stays empty when getifaddrs succeeds, so an empty result is then logged without an attached
    // error.
    Error err;
    if (getifaddrs(&list) != 0) {
        err = Error::New(std::string("route ip+net: ") + std::strerror(errno));
    } else {
        for (ifaddrs* it = list; it; it = it->ifa_next) {
            // Interfaces that are down, flagged loopback or without an address are skipped.
            if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK) || !it->ifa_addr) continue;
            unsigned char v4[4];
            if (it->ifa_addr->sa_family == AF_INET) {
                auto* a = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
                std::memcpy(v4, &a->sin_addr, 4);
            } else if (it->ifa_addr->sa_family == AF_INET6) {
                auto* a = reinterpret_cast<sockaddr_in6*>(it->ifa_addr);
                // An IPv6 address counts only in its IPv4-mapped form (::ffff:a.b.c.d), whose last
                // four bytes are the IPv4 address.
                if (!IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) continue;
                std::memcpy(v4, a->sin6_addr.s6_addr + 12, 4);
            } else {
                continue;
            }
            if (v4[0] == 127) continue;  // loopback
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, v4, text, sizeof(text));
            out.emplace_back(text);
        }
        freeifaddrs(list);
    }
    // With no usable address, the loopback address is returned so callers always get one entry.
    if (out.empty()) {
        if (err) {
            AdminLogger().ErrErr("ExternalIP not found", err);
        } else {
            AdminLogger().Error("ExternalIP not found");
        }
        out.emplace_back("127.0.0.1");
    }
    return out;
}

const std::map<std::string, std::string>& BrowserOpeners()
{
    static const std::map<std::string, std::string> openers = {
        {"windows", "explorer"}, {"darwin", "open"}, {"linux", "xdg-open"}};
    return openers;
}

std::string CurrentOS()
{
#if defined(__linux__)
    return "linux";
#elif defined(__APPLE__)
    return "darwin";
#else
    return "unknown";
#endif
}

Error OpenURL(const std::string& url, logging::Logger& logger)
{
    // CurrentOS yields "unknown" on anything but Linux and macOS, and that key is not in the
    // table, so the error branch is taken.
    auto it = BrowserOpeners().find(CurrentOS());
    if (it == BrowserOpeners().end()) {
        Error e = Error::New("this os corresponding configuration not exist");
        logger.ErrErrf("don't know how to open things on %s platform", e, CurrentOS());
        return e;
    }
    std::string program = it->second;
    // argv needs non-const char pointers, so the program name is copied into a local string first.
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input comes from /dev/null, so the opener cannot read the panel's input.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // The opener (and a browser it starts) gets nothing else of the panel: an
    // inherited listening socket would keep the panel's port taken after it ends.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    int rc = posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return Error::New("exec: \"" + program + "\": " + std::strerror(rc));
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure ends the wait with an
    // error.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Error::New(std::string("wait: ") + std::strerror(errno));
    }
    // A nonzero exit gives "exit status N" and death by signal gives "signal: N"; a zero exit
    // returns no error.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        return Error::New("exit status " + std::to_string(WEXITSTATUS(status)));
    }
    if (WIFSIGNALED(status)) return Error::New("signal: " + std::to_string(WTERMSIG(status)));
    return {};
}

}  // namespace setupkit::utils
