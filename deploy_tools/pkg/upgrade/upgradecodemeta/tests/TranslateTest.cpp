/*
 * Checks transformMultilanguage, which turns one label into a zh-cn, zh-tw and en-us map for the
 * run's language. Simplified Chinese is kept as given, traditional Chinese comes from a converter
 * started from PATH, and English comes from an HTTP translation request. TranslateStandIn answers
 * and records those requests, ScopedEnv sets an environment variable for a scope, and ClosedPort
 * yields a loopback port with no listener. Together they let each failure path be checked for its
 * error text, its log record and the absence of the key.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/Translate.h"

#include "CodeMetaFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using codemetatest::ScopedEnv;
using codemetatest::TranslateStandIn;
using upgradecodemeta::transformMultilanguage;

namespace {

using Map = std::map<std::string, std::string>;

// Copies into a std::map so the comparison and its failure output use a plain map literal.
Map Plain(const meta::TextMap& m) { return Map(m.begin(), m.end()); }

// A loopback port that nothing listens on: bound for a moment, then released.
int ClosedPort()
{
    // The zeroed address has port 0, so bind takes any free loopback port and getsockname reads
    // which one; closing releases it with no listener left.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port is in network byte order, hence ntohs.
    return ntohs(addr.sin_port);
}

}  // namespace

TEST(TransformMultilanguage, OtherLanguagesKeepTheLabelAsSimplifiedChinese)
{
    paneltest::Workspace ws;
    TranslateStandIn service;
    // Only zh-tw and en-us are handled apart: an empty name and upper-case ZH-TW fall to the zh-cn
    // branch, which keeps the label unchanged.
    for (const char* language : {"zh-cn", "ja-jp", "", "ZH-TW"}) {
        SCOPED_TRACE(language);
        auto names = transformMultilanguage(language, "物料编码");
        EXPECT_FALSE(names.err);
        EXPECT_EQ(Plain(names.value), (Map{{"zh-cn", "物料编码"}, {"zh-tw", ""}, {"en-us", ""}}));
    }
    // None of these languages sends a translation request.
    EXPECT_TRUE(service.Requests().empty());
}

TEST(TransformMultilanguage, TraditionalChineseComesFromOpencc)
{
    paneltest::Workspace ws;
    struct Case {
        std::string label, traditional;
    } cases[] = {
        {"简体中文的规格型号", "簡體中文的規格型號"},
        {"", ""},
        {"Code 编码\nline", "Code 編碼\nline"},  // the converter's output is taken unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto names = transformMultilanguage("zh-tw", c.label);
        ASSERT_FALSE(names.err) << names.err.Text();
        EXPECT_EQ(Plain(names.value), (Map{{"zh-cn", ""}, {"zh-tw", c.traditional}, {"en-us", ""}}));
    }
}

TEST(TransformMultilanguage, AConverterMissingFromThePathFails)
{
    paneltest::Workspace ws;
    testsupport::TempDir empty;
    // With PATH pointing at an empty folder the converter cannot start; the error comes back while
    // zh-cn still holds the label.
    ScopedEnv path("PATH", empty.Str());
    auto names = transformMultilanguage("zh-tw", "编码");
    ASSERT_TRUE(names.err);
    EXPECT_EQ(Plain(names.value), (Map{{"zh-cn", "编码"}, {"zh-tw", ""}, {"en-us", ""}}));
    EXPECT_NE(ws.Logs().find("\"msg\":\"cmd.Start\""), std::string::npos) << ws.Logs();
}

TEST(TransformMultilanguage, EnglishComesFromTheServiceWithTheKeyInTheQuery)
{
    paneltest::Workspace ws;
    TranslateStandIn service;
    // A key with characters that would change the query unless escaped.
    const std::string key = testsupport::NewTestPassword("tk") + "&target=de #+/";
    ScopedEnv keyEnv(upgradecodemeta::kTranslateKeyEnv, key);
    service.Answer(200, R"({"data":{"translations":[{"translatedText":"Bob&#39;s spec &amp; &lt;size&gt; &#x4E2D;"}]}})");

    auto names = transformMultilanguage("en-us", "规格<型号>");
    ASSERT_FALSE(names.err) << names.err.Text();
    // HTML entities in translatedText are decoded, numeric ones included, so &#x4E2D; becomes 中.
    EXPECT_EQ(Plain(names.value), (Map{{"zh-cn", ""}, {"zh-tw", ""}, {"en-us", "Bob's spec & <size> 中"}}));

    auto got = service.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/language/translate/v2");
    // The query decodes back to the exact key and a single target, so the key's & and # were
    // escaped rather than read as separators.
    EXPECT_EQ(got[0].params, (std::multimap<std::string, std::string>{{"key", key}, {"target", "en"}}));
    EXPECT_EQ(got[0].contentType, "application/json");
    // The label travels in the JSON body as q, not in the query.
    EXPECT_EQ(nlohmann::json::parse(got[0].body), (nlohmann::json{{"q", "规格<型号>"}}));
    // A successful translation logs nothing.
    EXPECT_EQ(ws.Logs(), "");

    // Without a key the request still goes out, with an empty one.
    ScopedEnv noKey(upgradecodemeta::kTranslateKeyEnv, std::nullopt);
    EXPECT_FALSE(transformMultilanguage("en-us", "规格").err);
    got = service.Requests();
    ASSERT_EQ(got.size(), 2u);
    // An unset key gives an empty key parameter, still followed by target=en.
    EXPECT_EQ(got[1].target, "/language/translate/v2?key=&target=en");
}

TEST(TransformMultilanguage, EnglishFailuresNeverShowTheKey)
{
    paneltest::Workspace ws;
    TranslateStandIn service;
    const std::string key = testsupport::NewTestPassword("tk");
    ScopedEnv keyEnv(upgradecodemeta::kTranslateKeyEnv, key);
    struct Case {
        const char* name;
        int status;  // 0: nothing listens
        std::string body;
        const char* logged;
        const char* inError;
    } cases[] = {
        {"refused key, quoted back", 400,
         R"({"error":{"code":400,"message":"API key not valid: )" + key + R"("}})", "Error translation answer",
         "HTTP 400: API key not valid: ***"},
        {"server error with a page", 503, "<html>busy</html>", "Error translation answer", "HTTP 503"},
        {"success without a translation", 200, R"({"data":{"translations":[]}})", "Error translation answer",
         "holds no translation"},
        {"not JSON", 200, "translated", "Error translation answer", "holds no translation"},
        {"nothing listens", 0, "", "client.Do error", "Connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // closed keeps the address override alive for this case only.
        std::optional<ScopedEnv> closed;
        if (c.status == 0) {
            // The address variable sends the request to a port with no listener, so the client
            // call fails before any answer.
            closed.emplace(upgradecodemeta::kTranslateAddressEnv, "http://127.0.0.1:" + std::to_string(ClosedPort()));
        } else {
            service.Answer(c.status, c.body);
        }
        auto names = transformMultilanguage("en-us", "备注");
        ASSERT_TRUE(names.err);
        // On every failure zh-cn falls back to the label and en-us stays empty.
        EXPECT_EQ(Plain(names.value), (Map{{"zh-cn", "备注"}, {"zh-tw", ""}, {"en-us", ""}}));
        EXPECT_NE(names.err.Text().find(c.inError), std::string::npos) << names.err.Text();
        EXPECT_NE(names.err.Text().find("/language/translate/v2"), std::string::npos) << names.err.Text();
        // The key never appears in the error, even when the answer quotes it; there it shows as
        // ***.
        EXPECT_EQ(names.err.Text().find(key), std::string::npos) << names.err.Text();
        EXPECT_NE(ws.Logs().find(std::string("\"msg\":\"") + c.logged + "\""), std::string::npos) << ws.Logs();
    }
    // Nor does the key reach any log record, across all cases.
    EXPECT_EQ(ws.Logs().find(key), std::string::npos) << ws.Logs();
}
