/*
 * Checks the logger's JSON records through a capturing write function and a settable clock. The
 * tests cover member order and values, the caller position, level filtering and stack traces,
 * per-second sampling, and the timestamp's zone suffix. Each test reads the captured lines as
 * ordered JSON, so the order in which Write emits members can be asserted.
 */
#include "pkg/log/Logger.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace {

struct Captured {
    std::vector<std::string> lines;
    // A fixed instant, so every record in a test falls in one sampling second until the test moves
    // it.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
};

// The lambdas capture cap by reference, so cap must outlive the returned logger.
std::shared_ptr<logging::Logger> MakeLogger(Captured& cap)
{
    logging::Logger::Options o;
    o.write = [&cap](std::string_view l) { cap.lines.emplace_back(l); };
    o.clock = [&cap] { return cap.now; };
    return std::make_shared<logging::Logger>(o);
}

// ordered_json keeps members in parse order, which is what lets Keys check the layout.
std::vector<std::string> Keys(const nlohmann::ordered_json& j)
{
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    return keys;
}

}  // namespace

TEST(ConsoleLogger, RecordLayout)
{
    Captured cap;
    auto log = MakeLogger(cap);
    // Msg takes its default source_location at the call, which is on the next line.
    int line = __LINE__ + 1;
    log->Info("started", {logging::String("site", "upgrade"), logging::Int("port", 8080), logging::Bool("silent", true)});
    log->ErrErr("readVersion", errorhandler::Error::New("etcd is down"));
    // The format's two %s are filled by the two strings before ErrErr writes the record.
    log->ErrErrf("etcd.PutToEtcd %s %s", errorhandler::Error::New("timeout"), std::string("/vorn/plm/upgrade/version"),
                 std::string("V2"));
    ASSERT_EQ(cap.lines.size(), 3u);

    auto first = nlohmann::ordered_json::parse(cap.lines[0]);
    EXPECT_EQ(Keys(first), (std::vector<std::string>{"level", "ts", "caller", "msg", "site", "port", "silent"}));
    EXPECT_EQ(first["level"], "info");
    EXPECT_EQ(first["msg"], "started");
    EXPECT_EQ(first["port"], 8080);
    EXPECT_EQ(first["silent"], true);
    // The caller is the line that logged, as its folder and file name.
    EXPECT_EQ(first["caller"], "tests/LoggerTest.cpp:" + std::to_string(line));
    std::regex ts(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d{4}))");
    EXPECT_TRUE(std::regex_match(first["ts"].get<std::string>(), ts)) << first["ts"];

    auto second = nlohmann::ordered_json::parse(cap.lines[1]);
    EXPECT_EQ(Keys(second), (std::vector<std::string>{"level", "ts", "caller", "msg", "error"}));
    EXPECT_EQ(second["level"], "error");
    EXPECT_EQ(second["error"], "etcd is down");

    auto third = nlohmann::ordered_json::parse(cap.lines[2]);
    EXPECT_EQ(third["msg"], "etcd.PutToEtcd /vorn/plm/upgrade/version V2");
    EXPECT_EQ(third["error"], "timeout");
}

TEST(ConsoleLogger, LevelsAndStacktrace)
{
    Captured cap;
    auto log = MakeLogger(cap);
    // Below info, so it produces no line. Panic still writes its line before throwing, which makes
    // three in all.
    log->Debug("dropped");
    log->Warn("careful");
    log->DPanic("odd state");
    EXPECT_THROW(log->Panic("broken"), logging::PanicError);
    ASSERT_EQ(cap.lines.size(), 3u);
    auto warn = nlohmann::ordered_json::parse(cap.lines[0]);
    EXPECT_EQ(warn["level"], "warn");
    EXPECT_FALSE(warn.contains("stacktrace"));
    for (int i : {1, 2}) {
        auto j = nlohmann::ordered_json::parse(cap.lines[i]);
        EXPECT_EQ(Keys(j).back(), "stacktrace");
        EXPECT_FALSE(j["stacktrace"].get<std::string>().empty());
    }
    EXPECT_EQ(nlohmann::ordered_json::parse(cap.lines[1])["level"], "dpanic");
    EXPECT_EQ(nlohmann::ordered_json::parse(cap.lines[2])["level"], "panic");
}

TEST(ConsoleLogger, SamplesRepeatedRecordsPerSecond)
{
    Captured cap;
    auto log = MakeLogger(cap);
    for (int i = 0; i < 350; ++i) log->Error("same message");
    // 1..100 written, then the 200th and the 300th.
    EXPECT_EQ(cap.lines.size(), 102u);
    // Another message, or the same message at another level, counts apart.
    log->Error("other message");
    log->Warn("same message");
    // Each of the two calls starts its own counter, so both are written.
    EXPECT_EQ(cap.lines.size(), 104u);
    // The next second starts counting again.
    cap.now += std::chrono::seconds(1);
    // The new second resets the counter, so these 100 are all written and the next call is the
    // 101st.
    for (int i = 0; i < 100; ++i) log->Error("same message");
    EXPECT_EQ(cap.lines.size(), 204u);
    log->Error("same message");
    EXPECT_EQ(cap.lines.size(), 204u);
}

TEST(ConsoleLogger, TimestampZone)
{
    // 2023-11-14T22:13:20.123 UTC, written in the local zone of the process.
    setenv("TZ", "UTC0", 1);
    tzset();
    auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123LL));
    EXPECT_EQ(logging::FormatTimestamp(t), "2023-11-14T22:13:20.123Z");
    // In POSIX TZ strings the sign is inverted, so "CST-8" is 8 hours east and gives "+0800";
    // "NST3:30" is west and gives "-0330".
    setenv("TZ", "CST-8", 1);
    tzset();
    EXPECT_EQ(logging::FormatTimestamp(t), "2023-11-15T06:13:20.123+0800");
    setenv("TZ", "NST3:30", 1);
    tzset();
    EXPECT_EQ(logging::FormatTimestamp(t), "2023-11-14T18:43:20.123-0330");
    // Restores the process zone for later tests.
    unsetenv("TZ");
    tzset();
}
