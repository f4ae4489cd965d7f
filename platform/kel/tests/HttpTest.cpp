/*
 * Tests the HTTP client helpers against a real server running in the same process. EchoServer
 * binds a free loopback port and serves on its own thread. Under a mutex it records the method,
 * target, both token headers, content type and body of each request. It answers by path with fixed
 * JSON, a 404, a 500, plain text, or bytes stored by an earlier PUT. Each test calls CHttpRequest
 * with a token built by Token, then checks what the server received and the status and reply the
 * client returned.
 */
#include "kel/http.h"
#include "kel/json.h"

#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <thread>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A real HTTP server on a free loopback port that answers by path and keeps what
// it received.
class EchoServer {
public:
    // A header the request lacked is recorded as an empty string, which is what the no-token
    // checks compare against.
    struct Seen {
        std::string method, target, auth, lang, contentType, body;
    };

    // One lambda is registered for GET, PUT and POST with a pattern that matches any path. The
    // port is bound before the thread starts, so Base() is valid as soon as construction returns,
    // before listen_after_bind runs.
    EchoServer()
    {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The handler runs on the server thread while Last and Count run on the test
                // thread, so both sides take m_mutex.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back({req.method, req.target, req.get_header_value("X-VORN-ServerAuth"),
                                  req.get_header_value("X-VORN-Lang"), req.get_header_value("Content-Type"), req.body});
            }
            // Fixed paths are checked before the PUT /store case. Anything else gets the default
            // JSON carrying answer 42 and the request path.
            if (req.path == "/missing") {
                res.status = 404;
                res.set_content(R"({"error":"no such item"})", "application/json");
            } else if (req.path == "/broken") {
                res.status = 500;
                res.set_content("database is down", "text/plain");
            } else if (req.path == "/text") {
                res.set_content("plain words", "text/plain");
            } else if (req.path == "/bytes") {
                res.set_content(m_bytes, "application/octet-stream");
            } else if (req.method == "PUT" && req.path == "/store") {
                // Keeps the uploaded body so that a later GET /bytes returns it unchanged; the
                // file test relies on this round trip.
                m_bytes = req.body;
                res.set_content("{}", "application/json");
            } else {
                res.set_content(R"({"answer":42,"Path":")" + req.path + R"("})", "application/json");
            }
        };
        m_server.Get(R"([\s\S]*)", handler);
        m_server.Put(R"([\s\S]*)", handler);
        m_server.Post(R"([\s\S]*)", handler);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // stop makes listen_after_bind return, so the join finishes instead of waiting on a server
    // that is still listening.
    ~EchoServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    Seen Last()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns an all-empty record when nothing has arrived yet.
        return m_seen.empty() ? Seen{} : m_seen.back();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen.size();
    }
    void SetBytes(std::string bytes) { m_bytes = std::move(bytes); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::string m_bytes;
};

// Builds the authorisation object whose two members the client is expected to send as the
// X-VORN-ServerAuth and X-VORN-Lang headers.
std::shared_ptr<CJsonObject> Token(const std::string& auth, const std::string& lang)
{
    auto token = std::make_shared<CJsonObject>();
    token->SetStringValue("X-VORN-ServerAuth", auth);
    token->SetStringValue("X-VORN-Lang", lang);
    return token;
}

}  // namespace

TEST(HttpRequest, TheServerTokenTravelsAsHeadersAndJsonBodiesAsJson)
{
    EchoServer server;
    CJsonObject body;
    body.SetStringValue("name", "x");
    CJsonObject reply;
    // The body should arrive as compact JSON with the application/json type. The reply is parsed
    // from the default answer {"answer":42,"Path":"/api/items"}.
    CKELStatus s = CHttpRequest::Post(server.Base(), "/api/items", Token("signed-token", "en-us"), body, reply);
    ASSERT_TRUE(s.Succeeded()) << s.GetErrorMessage();
    EchoServer::Seen seen = server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.auth, "signed-token");
    EXPECT_EQ(seen.lang, "en-us");
    EXPECT_EQ(seen.contentType, "application/json");
    EXPECT_EQ(seen.body, R"({"name":"x"})");
    EXPECT_EQ(reply.GetInt32Value("answer"), 42);

    // No authorisation object: neither header; a GET carries no body.
    CJsonObject got;
    ASSERT_TRUE(CHttpRequest::Get(server.Base(), "/api/items", nullptr, got).Succeeded());
    seen = server.Last();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.auth, "");
    EXPECT_EQ(seen.lang, "");
    EXPECT_EQ(seen.body, "");
}

TEST(HttpRequest, FailuresCarryTheirCodeAndTheReplyText)
{
    EchoServer server;
    struct Case {
        const char* label;
        std::string base;
        std::string path;
        int32_t code;
        std::string replyText;  // what Request hands back
        std::string inMessage;
    };
    // A 404 maps to NotFound with "HTTP 404" in the message, and any other error status maps to
    // HttpError with the reply text in it. The FreePort case has nothing listening, so it gets
    // HttpError, an empty reply and "no answer".
    const std::vector<Case> cases = {
        {"404 is not-found", server.Base(), "/missing", KELCode::NotFound, R"({"error":"no such item"})",
         "HTTP 404"},
        {"other statuses", server.Base(), "/broken", KELCode::HttpError, "database is down", "database is down"},
        {"no server", "http://127.0.0.1:" + std::to_string(testsupport::FreePort()), "/x", KELCode::HttpError, "",
         "no answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // reply starts non-empty, which shows that Request overwrites it. When no server answers,
        // it is cleared to empty.
        std::string reply = "stale";
        CKELStatus s = CHttpRequest::Request(c.base, "GET", c.path, Token("secret-signature", "zh-cn"), "", reply);
        EXPECT_TRUE(s.Failed());
        EXPECT_EQ(s.GetErrorCode(), c.code);
        EXPECT_EQ(reply, c.replyText);
        EXPECT_NE(s.GetErrorMessage().find(c.inMessage), std::string::npos) << s.GetErrorMessage();
        // The token value must never leak into an error message, whatever the failure.
        EXPECT_EQ(s.GetErrorMessage().find("secret-signature"), std::string::npos);
    }

    // A JSON call hands the failed reply over as an object.
    CJsonObject reply;
    CKELStatus s = CHttpRequest::Get(server.Base(), "/missing", nullptr, reply);
    EXPECT_EQ(s.GetErrorCode(), KELCode::NotFound);
    EXPECT_EQ(reply.GetStringValue("error"), "no such item");
    // A 2xx reply that is not JSON cannot fill a reply object.
    CJsonObject kept;
    kept.SetStringValue("before", "yes");
    // /text is a 2xx reply that is not JSON. It fails with JsonFormatError, and kept keeps its old
    // member, so the reply object is not half filled.
    s = CHttpRequest::Get(server.Base(), "/text", nullptr, kept);
    EXPECT_EQ(s.GetErrorCode(), KELCode::JsonFormatError);
    EXPECT_EQ(kept.GetStringValue("before"), "yes");
}

TEST(HttpRequest, DataInPathsCannotChangeWhatIsAsked)
{
    struct Case {
        std::string text;
        std::string encoded;
    };
    // Letters, digits and "-._~" pass unchanged, and other bytes, including each UTF-8 byte,
    // become %XX. A segment that is exactly "." or ".." is encoded, while dots inside a longer
    // name such as "a..b" are kept.
    const std::vector<Case> cases = {
        {"plain_name-1.x~", "plain_name-1.x~"},
        {"a/b", "a%2Fb"},
        {"q?x=1#f", "q%3Fx%3D1%23f"},
        {"100%", "100%25"},
        {"two words", "two%20words"},
        {"工艺", "%E5%B7%A5%E8%89%BA"},
        {"..", "%2E%2E"},  // a segment that would climb
        {".", "%2E"},
        {"a..b", "a..b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CHttpRequest::EncodePathSegment(c.text), c.encoded);
        std::string back;
        ASSERT_TRUE(CHttpRequest::DecodePathSegment(c.encoded, back));
        EXPECT_EQ(back, c.text);
    }
    std::string untouched = "kept";
    // A truncated escape and non-hex digits both make decoding fail and leave the output string as
    // it was.
    EXPECT_FALSE(CHttpRequest::DecodePathSegment("%4", untouched));
    EXPECT_FALSE(CHttpRequest::DecodePathSegment("%zz", untouched));
    EXPECT_EQ(untouched, "kept");

    // On the wire: encoded segments pass as they are; what a path cannot hold is
    // escaped; the base's own path is kept in front.
    EchoServer server;
    std::string reply;
    // The %2F and %3F escapes reach the server unchanged, so valid escapes in a path are not
    // encoded a second time.
    const std::string path = "/api/config/config_name/" + CHttpRequest::EncodePathSegment("a/b?c");
    ASSERT_TRUE(CHttpRequest::Request(server.Base(), "GET", path, nullptr, "", reply).Succeeded());
    EXPECT_EQ(server.Last().target, "/api/config/config_name/a%2Fb%3Fc");
    // The base path "/prefix/" and a path without a leading slash join with a single slash. The
    // lowercase method is sent as GET, and the space, '?', '#' and the trailing lone '%' are
    // escaped.
    ASSERT_TRUE(CHttpRequest::Request(server.Base() + "/prefix/", "get", "raw name?#100%", nullptr, "", reply)
                    .Succeeded());
    EXPECT_EQ(server.Last().method, "GET");
    EXPECT_EQ(server.Last().target, "/prefix/raw%20name%3F%23100%25");
    // An address without a scheme is taken as http.
    ASSERT_TRUE(CHttpRequest::Request(server.Base().substr(7), "GET", "/x", nullptr, "", reply).Succeeded());
    EXPECT_EQ(server.Last().target, "/x");
}

TEST(HttpRequest, FilesTravelWholeAndAFailedFetchLeavesTheTargetAlone)
{
    EchoServer server;
    TempDir dir;
    std::string bytes;
    // i * 7 % 256 steps through every byte value, zero included, so a truncating or text-mode
    // transfer would alter the file.
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 256);  // larger than one chunk, with NULs
    WriteFile(dir / "in.bin", bytes);
    std::string reply;
    // The file goes to PUT /store, and the next GetFile of /bytes fetches those same bytes back.
    ASSERT_TRUE(CHttpRequest::PutFile(server.Base(), "/store", Token("t", "zh-cn"), (dir / "in.bin").string(), reply)
                    .Succeeded());
    EXPECT_EQ(server.Last().contentType, "application/octet-stream");
    EXPECT_EQ(server.Last().auth, "t");

    ASSERT_TRUE(CHttpRequest::GetFile(server.Base(), "/bytes", nullptr, (dir / "out.bin").string()).Succeeded());
    EXPECT_EQ(ReadFile(dir / "out.bin"), bytes);

    // A failed fetch: the file that was there stays, and no temporary file is left.
    WriteFile(dir / "old.bin", "old content");
    CKELStatus s = CHttpRequest::GetFile(server.Base(), "/missing", nullptr, (dir / "old.bin").string());
    EXPECT_EQ(s.GetErrorCode(), KELCode::NotFound);
    EXPECT_NE(s.GetErrorMessage().find("no such item"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "old.bin"), "old content");
    // Every directory entry is counted, so a temporary or partial file left by the failed GetFile
    // would push the count past three.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 3u);  // in.bin, out.bin, old.bin

    // A file that cannot be read is refused before anything is sent.
    const size_t before = server.Count();
    s = CHttpRequest::PutFile(server.Base(), "/store", nullptr, (dir / "absent.bin").string(), reply);
    EXPECT_EQ(s.GetErrorCode(), KELCode::FileError);
    EXPECT_EQ(server.Count(), before);
}
