// Slow and idle clients: the header deadline, what it spares, its setting, and
// the worker threads that keep waiting connections from holding up the others.
#include "pkg/web/ConnectionThreads.h"
#include "pkg/web/Context.h"
#include "pkg/web/Engine.h"
#include "pkg/web/tests/Serving.h"
#include "testsupport/SlowClients.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using webtest::Serving;

namespace {

using Clock = std::chrono::steady_clock;

// One loopback connection written to as a test needs it: in pieces, with pauses.
class RawConnection {
public:
    explicit RawConnection(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        timeval patience{30, 0};  // a hang fails the test instead of stalling it
        // After 30 s without data recv fails, so Reply returns "" and Ended returns false rather
        // than blocking the test.
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
        // Tests check this flag before sending; nothing else records a failed socket or connect.
        connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    // Copying is deleted below, so each descriptor is closed by exactly one object.
    ~RawConnection() { close(m_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Sends each piece, pausing between them.
    bool Send(const std::vector<std::string>& pieces, std::chrono::milliseconds pause = 0ms)
    {
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The pause falls only between pieces, so n pieces take (n-1) pauses: four pieces at
            // 100 ms span 300 ms.
            if (i > 0) std::this_thread::sleep_for(pause);
            const std::string& p = pieces[i];
            // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
            // SIGPIPE; a short write also counts as failure.
            if (send(m_fd, p.data(), p.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(p.size())) return false;
        }
        return true;
    }

    // One reply, its body as its Content-Length gives; empty when none came.
    std::string Reply()
    {
        size_t end;
        // Bytes left over from an earlier read stay in m_in, so the header end may already be
        // there without a new recv.
        while ((end = m_in.find("\r\n\r\n")) == std::string::npos) {
            if (!Receive()) return "";
        }
        size_t length = 0;
        size_t at = m_in.find("Content-Length: ");
        // The search is limited to the header block, so body text cannot supply the length; 16 is
        // the length of "Content-Length: ", and stoul stops at the following \r.
        if (at != std::string::npos && at < end) length = std::stoul(m_in.substr(at + 16));
        // end + 4 is the first body byte: with end at 100 and a length of 4, 108 bytes must be
        // buffered.
        while (m_in.size() < end + 4 + length) {
            if (!Receive()) return "";
        }
        std::string reply = m_in.substr(0, end + 4 + length);
        // Dropping the reply leaves any following bytes at the front of m_in for the next Reply.
        m_in.erase(0, reply.size());
        return reply;
    }

    // Whether the server ends the connection (end of stream or reset) with nothing
    // more sent.
    bool Ended()
    {
        char c;
        // Blocks for one byte; a received byte or the 30 s timeout (EAGAIN) both give false.
        ssize_t n = recv(m_fd, &c, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    bool connected = false;

private:
    // False on end of stream, error or timeout; the callers then give up on the reply.
    bool Receive()
    {
        char buf[4096];
        ssize_t n = recv(m_fd, buf, sizeof(buf), 0);
        if (n <= 0) return false;
        m_in.append(buf, static_cast<size_t>(n));
        return true;
    }

    int m_fd = -1;
    std::string m_in;
};

bool Answered(const std::string& reply, const std::string& body)
{
    // Only the status line and the body as a suffix are checked; headers between them are not
    // examined.
    return reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && reply.size() >= body.size() &&
           reply.compare(reply.size() - body.size(), body.size(), body) == 0;
}

// Sets an environment variable (or unsets it: nullopt) for the life of the object.
class EnvSetting {
public:
    // Only the name pointer is kept, so it must outlive the object, as string literals do; the old
    // value is read before it is overwritten.
    EnvSetting(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // An unset variable stays unset afterwards rather than becoming empty.
    ~EnvSetting()
    {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

TEST(WebEngine, TricklingAndIdleClientsStarveNoOneAndAreDroppedAtTheHeaderDeadline)
{
    web::SetMode(web::Mode::Release);
    const std::string version = "{\"v\":1}";
    // Returns the body, or a text naming the failure, so a mismatch in EXPECT_EQ shows why.
    auto get = [&](int port) {
        httplib::Client cli("127.0.0.1", port);
        cli.set_connection_timeout(20s);
        cli.set_read_timeout(20s);
        auto answer = cli.Get("/api/upgrade/version");
        if (!answer) return "no answer: " + httplib::to_string(answer.error());
        return answer->status == 200 ? answer->body : "answered " + std::to_string(answer->status);
    };
    // Each trickling client sends its request line, then one header byte every
    // 2 s: always within the read timeout of a single read, never done.
    const testsupport::SlowClients::Options trickle{200, 2000ms, false, false};
    // The idle group is half the size of the trickling one; the test reads both counts back from
    // these options.
    const testsupport::SlowClients::Options idle{100, 2000ms, true, false};
    {
        SCOPED_TRACE("with the deadline far off, the answer comes while every trickling client holds on");
        web::Engine engine;
        engine.SetHeaderTimeout(60s);
        engine.Handle("GET", "/api/upgrade/version", [&](web::Context& c) { c.JSONText(200, version); });
        Serving s(engine);
        ASSERT_TRUE(s.ready);
        testsupport::SlowClients trickling(s.port, trickle);
        testsupport::SlowClients idling(s.port, idle);
        EXPECT_EQ(get(s.port), version);
        // With a 60 s deadline, no trickling client may have been dropped by the time the normal
        // request is answered.
        EXPECT_TRUE(trickling.Ended().empty());
    }
    {
        SCOPED_TRACE("the server ends every slow connection at the deadline, none before");
        constexpr auto deadline = 3s;
        web::Engine engine;
        engine.SetHeaderTimeout(deadline);
        engine.Handle("GET", "/api/upgrade/version", [&](web::Context& c) { c.JSONText(200, version); });
        Serving s(engine);
        ASSERT_TRUE(s.ready);
        testsupport::SlowClients trickling(s.port, trickle);
        testsupport::SlowClients idling(s.port, idle);
        EXPECT_EQ(get(s.port), version);
        for (testsupport::SlowClients* slow : {&trickling, &idling}) {
            SCOPED_TRACE(slow == &idling ? "idle" : "trickling");
            // Each group is expected to end in full, as many connections as its options opened.
            size_t count = static_cast<size_t>(slow == &idling ? idle.count : trickle.count);
            // Waits up to 60 s for the whole group to be dropped, reporting how many had ended if
            // not.
            EXPECT_TRUE(slow->WaitEnded(count, 60s)) << slow->Ended().size() << " of " << count << " ended";
            std::vector<std::chrono::milliseconds> open = slow->Ended();
            ASSERT_FALSE(open.empty());
            // The shortest recorded time must reach the deadline, so no connection was cut early.
            EXPECT_GE(*std::min_element(open.begin(), open.end()), deadline);
        }
        // After the drops the server still answers a normal request.
        EXPECT_EQ(get(s.port), version);
    }
}

TEST(WebEngine, TheHeaderDeadlineSparesTimelyHeadersSlowBodiesAndLongHandlers)
{
    constexpr auto deadline = 2s;
    web::SetMode(web::Mode::Release);
    web::Engine engine;
    engine.SetHeaderTimeout(deadline);
    engine.Handle("GET", "/ping", [](web::Context& c) { c.Data(200, "text/plain", "pong"); });
    engine.Handle("GET", "/step", [&](web::Context& c) {
        // Sleeps 2.5 s, past the 2 s deadline, to show the deadline does not cover a running
        // handler.
        std::this_thread::sleep_for(deadline + 500ms);
        c.Data(200, "text/plain", "step done");
    });
    engine.Handle("POST", "/echo", [](web::Context& c) { c.Data(200, "text/plain", c.Body()); });
    Serving s(engine);
    ASSERT_TRUE(s.ready);

    {
        SCOPED_TRACE("headers in pieces, all in before the deadline");
        RawConnection conn(s.port);
        ASSERT_TRUE(conn.connected);
        // The request line and headers arrive over 300 ms, well inside the deadline.
        ASSERT_TRUE(conn.Send({"GET /pi", "ng HTTP/1.1\r\nHo", "st: t\r\n", "\r\n"}, 100ms));
        EXPECT_TRUE(Answered(conn.Reply(), "pong"));
    }
    {
        SCOPED_TRACE("a body that takes longer than the deadline");
        RawConnection conn(s.port);
        ASSERT_TRUE(conn.connected);
        // The headers arrive whole in the first piece; the three body pieces then take 3.6 s at
        // 1.2 s apart, past the deadline.
        ASSERT_TRUE(conn.Send({"POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 9\r\n\r\n", "abc", "def", "ghi"},
                              deadline / 2 + 200ms));
        EXPECT_TRUE(Answered(conn.Reply(), "abcdefghi"));
    }
    {
        SCOPED_TRACE("a handler that runs past the deadline, then the next request on its connection");
        RawConnection conn(s.port);
        ASSERT_TRUE(conn.connected);
        // The long handler's reply is followed by a second request on the same connection, so the
        // deadline must restart for it.
        ASSERT_TRUE(conn.Send({"GET /step HTTP/1.1\r\nHost: t\r\n\r\n"}));
        EXPECT_TRUE(Answered(conn.Reply(), "step done"));
        ASSERT_TRUE(conn.Send({"GET /ping HTTP/1.1\r\nHost: t\r\n\r\n"}));
        std::string reply = conn.Reply();
        EXPECT_TRUE(Answered(reply, "pong")) << reply;
        // The reply keeps its connection open, as before.
        EXPECT_EQ(reply.find("Connection: close"), std::string::npos) << reply;

        // Left idle, the connection ends once the next request's deadline has passed.
        auto idleFrom = Clock::now();
        // Blocks until the server closes; the 30 s receive timeout bounds the wait.
        EXPECT_TRUE(conn.Ended());
        // The server's clock for the deadline starts when it waits for the next request, a little
        // before idleFrom, hence the 100 ms slack.
        EXPECT_GE(Clock::now() - idleFrom, deadline - 100ms);
    }
}

TEST(WebEngine, TheHeaderTimeoutIsASettingOfWholeSeconds)
{
    struct Case {
        std::optional<std::string> value;  // nullopt: unset
        std::optional<std::chrono::milliseconds> timeout;  // nullopt: refused
    } cases[] = {
        {std::nullopt, 5s},  // the default the README names
        {"", 5s},
        {"1", 1s},
        {"12", 12s},
        {"3600", 3600s},
        {"0", std::nullopt},
        {"3601", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"2.5", std::nullopt},
        {"5s", std::nullopt},
        {" 5", std::nullopt},
        {"abc", std::nullopt},
    };
    EXPECT_EQ(web::kDefaultHeaderTimeout, 5s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? "[" + *c.value + "]" : "unset");
        // Scoped to the loop body, so each case starts from the variable as it was before the
        // test.
        EnvSetting env("UPGRADE_HEADER_TIMEOUT", c.value);
        auto got = web::HeaderTimeoutSetting();
        if (c.timeout) {
            ASSERT_TRUE(got.Ok()) << got.err.Text();
            EXPECT_EQ(got.value, *c.timeout);
        } else {
            ASSERT_FALSE(got.Ok());
            // The refusal text quotes the raw value in brackets, so each refused case checks the
            // exact wording.
            EXPECT_EQ(got.err.Text(), "UPGRADE_HEADER_TIMEOUT [" + *c.value +
                                          "] is not a whole number of seconds from 1 to 3600");
        }
    }

    // A panel with a setting it cannot use does not serve.
    EnvSetting env("UPGRADE_HEADER_TIMEOUT", "soon");
    web::Engine engine;
    // Run returns the setting's error instead of serving; the free port rules out a bind failure
    // as the cause.
    errorhandler::Error e = engine.Run(testsupport::FreePort());
    EXPECT_EQ(e.Text(), "UPGRADE_HEADER_TIMEOUT [soon] is not a whole number of seconds from 1 to 3600");
}

TEST(ConnectionThreads, RunsEveryJobOnAThreadOfItsOwnUpToTheCap)
{
    constexpr int cap = 4;
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, most = 0, finished = 0;
    bool release = false;
    // Each job counts itself as running, records the peak, then blocks until release; wait unlocks
    // the mutex so other jobs can enter.
    auto job = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        most = std::max(most, ++running);
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        --running;
        ++finished;
        changed.notify_all();
    };

    web::ConnectionThreads threads(cap, 50ms);
    // Ten jobs against a cap of four: the first four block, and the rest must wait for a thread.
    for (int i = 0; i < 10; ++i) threads.enqueue(job);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Jobs that wait do not hold up the next ones, up to the cap.
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return running == cap; }));
        release = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return finished == 10; }));
        // A peak of exactly four shows the cap was reached and never exceeded.
        EXPECT_EQ(most, cap);
    }
    // Past the idle threads' linger time, a new job still finds a thread.
    std::this_thread::sleep_for(200ms);
    threads.enqueue(job);
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, 20s, [&] { return finished == 11; }));
    }
    // Shutdown lets the jobs taken finish.
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Cleared under the lock so the next three jobs block again.
        release = false;
    }
    for (int i = 0; i < 3; ++i) threads.enqueue(job);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return running == 3; }));
    }
    // shutdown runs on its own thread because it waits for the blocked jobs, which this thread
    // must release.
    std::thread stopper([&] { threads.shutdown(); });
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    // Notified after the lock is released so the woken jobs can take the mutex at once.
    changed.notify_all();
    stopper.join();
    // 14 is the ten first jobs, the one after the linger, and the three that finished during
    // shutdown.
    EXPECT_EQ(finished, 14);
}
