/*
 * Checks the web reply helpers. It covers the mapping from error level to HTTP status, the exact
 * JSON layout of an error record, how RespondError picks its status, the language taken from the
 * X-VORN-Lang header, the body and content type of ErrorObject, and CleanURLPath keeping paths
 * under the root. The tests that reply to a request wrap a fresh httplib request and response in a
 * web::Context, then inspect the status, headers and body the helper filled in.
 */
#include "pkg/web/Context.h"
#include "pkg/web/FileServer.h"
#include "pkg/web/Reply.h"

#include <gtest/gtest.h>
#include <httplib.h>

using errorhandler::Error;
using errorhandler::KELError;

// Only level 2 maps to 403 and level 3 to 200; levels 0, 1, 4 and the out-of-range 0xffffffff all
// fall back to 500.
TEST(KELError2HTTPStatus, LevelTable)
{
    struct Case {
        uint32_t level;
        int status;
    } cases[] = {{0, 500}, {1, 500}, {2, 403}, {3, 200}, {4, 500}, {0xffffffff, 500}};
    // Streaming the level names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(kelwebserverhelper::KELError2HTTPStatus(c.level), c.status) << c.level;
}

TEST(KELError2JSON, ExactLayoutWithEscapedText)
{
    // The code is written as upper-case hex with a 0x prefix, the error text wraps Msg, Code,
    // Level and Scope in angle brackets, and the solution is empty.
    EXPECT_EQ(kelwebserverhelper::KELError2JSON("en-us", {0xa4c000ce, "pki config not found", 1, 0}),
              "{\"code\":\"0xA4C000CE\", \"error\":\"<Msg:pki config not found, Code:0xA4C000CE, Level:1, Scope:0>\", "
              "\"level\":1, \"solution\": \"\"}");
    // Quotes and backslashes in the message are escaped; the reply is the same in every language.
    std::string a = kelwebserverhelper::KELError2JSON("zh-cn", {0x10, "say \"hi\"\\", 2, 0});
    EXPECT_EQ(a, "{\"code\":\"0x10\", \"error\":\"<Msg:say \\\"hi\\\"\\\\, Code:0x10, Level:2, Scope:0>\", \"level\":2, "
                 "\"solution\": \"\"}");
    EXPECT_EQ(a, kelwebserverhelper::KELError2JSON("en-us", {0x10, "say \"hi\"\\", 2, 0}));
}

TEST(RespondError, StatusFromTheRecordLevelOrFromTheCaller)
{
    httplib::Request req;
    {
        httplib::Response res;
        web::Context c(req, res);
        // The record's level 2 overrides the caller's 500, giving 403, and the code of the wrapped
        // inner KELError still reaches the body.
        kelwebserverhelper::RespondError(c, 500, Error::Wrap("outer", KELError{0xa4c00011, "denied", 2, 0}));
        EXPECT_EQ(res.status, 403);
        EXPECT_EQ(res.get_header_value("Content-Type"), "application/json");
        EXPECT_NE(res.body.find("\"code\":\"0xA4C00011\""), std::string::npos);
    }
    {
        httplib::Response res;
        web::Context c(req, res);
        // A plain error keeps the caller's 400 and is reported with code 0xA4C00000 at level 1.
        kelwebserverhelper::RespondError(c, 400, Error::New("plain failure"));
        EXPECT_EQ(res.status, 400);
        EXPECT_EQ(res.body, "{\"code\":\"0xA4C00000\", \"error\":\"<Msg:plain failure, Code:0xA4C00000, Level:1, Scope:0>\", "
                            "\"level\":1, \"solution\": \"\"}");
    }
}

TEST(GetLanguage, HeaderOrChineseByDefault)
{
    struct Case {
        const char* header;  // nullptr: missing
        const char* lang;
    } cases[] = {{nullptr, "zh-cn"}, {"", "zh-cn"}, {"null", "zh-cn"}, {"en-us", "en-us"}, {"NULL", "NULL"}};
    for (const Case& k : cases) {
        httplib::Request req;
        httplib::Response res;
        // The header is added only for non-null cases, so the first case tests a request that
        // lacks it.
        if (k.header) req.headers.emplace("X-VORN-Lang", k.header);
        web::Context c(req, res);
        EXPECT_EQ(webfrm::GetLanguage(c), k.lang);
    }
}

TEST(ErrorObject, EscapesTheTextAndUsesTheCharsetContentType)
{
    httplib::Request req;
    httplib::Response res;
    web::Context c(req, res);
    c.ErrorObject(400, "bad \"body\"");
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.body, "{\"error\":\"bad \\\"body\\\"\"}");
    // Unlike RespondError's plain application/json, ErrorObject adds the utf-8 charset.
    EXPECT_EQ(res.get_header_value("Content-Type"), "application/json; charset=utf-8");
}

TEST(CleanURLPath, StaysBelowTheRoot)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", "/"},           {"/", "/"},         {"css/app.css", "/css/app.css"}, {"/a//b/./c", "/a/b/c"},
                 {"/../../etc", "/etc"}, {"/a/../../b", "/b"}, {"/a/b/..", "/a"}};
    for (const Case& k : cases) EXPECT_EQ(web::CleanURLPath(k.in), k.out) << k.in;
}
