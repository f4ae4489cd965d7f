/*
 * Checks both forms of FailLogged. The log record carries either the caller's file and line or the
 * file and line passed in. The thrown exception carries the code and the recorded text with its
 * hex code suffix.
 */
#include "LoggedFailure.h"

#include "testsupport/KelTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(LoggedFailure, RecordsAtTheCallerAndThrowsTheCodeWithTheRecordedText)
{
    const int32_t code = static_cast<int32_t>(0xA4C00048);
    const std::string text = "config file not exist.filepath:/v/a.json";
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string file;
        int line;
    };
    // The FailLogged call of the first case sits two lines below, so this is its line number.
    const int callLine = __LINE__ + 2;
    const std::vector<Case> cases = {
        {"at the call", [&] { FailLogged("CStep::Invoke", text, code); }, __FILE__, callLine},
        {"at a place a helper was given", [&] { FailLogged("Loader.cpp", 77, "CStep::Invoke", text, code); },
         "Loader.cpp", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case, so exactly one record means one record per failure.
        testsupport::LogCapture log;
        std::string thrown;
        EXPECT_EQ(testsupport::CodeOf(c.fail, &thrown), code);
        EXPECT_EQ(thrown, text + "<hr=0xA4C00048>");
        const std::vector<testsupport::LogRecord> records = log.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].file, c.file);
        EXPECT_EQ(records[0].line, c.line);
        EXPECT_TRUE(log.Has("CStep::Invoke", thrown));
    }
}
