#include "LoggedFailure.h"

#include "testsupport/KelTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Every record with the file and line it names (LogCapture leaves those out).
struct Record {
    std::string file;
    int line = 0;
    std::string function;
    std::string key;
    int level = 0;
    std::string text;
};

class Records {
public:
    Records() { CLog::SetObserver(&Records::Observe, this); }
    ~Records() { CLog::SetObserver(nullptr, nullptr); }
    std::vector<Record> seen;

private:
    static void Observe(const char* file, int line, const char* function, const char* key, int level,
                        const std::string& text, void* self)
    {
        static_cast<Records*>(self)->seen.push_back({file, line, function, key, level, text});
    }
};

}  // namespace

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
    const int callLine = __LINE__ + 2;
    const std::vector<Case> cases = {
        {"at the call", [&] { FailLogged("CStep::Invoke", text, code); }, __FILE__, callLine},
        {"at a place a helper was given", [&] { FailLogged("Loader.cpp", 77, "CStep::Invoke", text, code); },
         "Loader.cpp", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records records;
        std::string thrown;
        EXPECT_EQ(testsupport::CodeOf(c.fail, &thrown), code);
        EXPECT_EQ(thrown, text + "<hr=0xA4C00048>");
        ASSERT_EQ(records.seen.size(), 1u);
        const Record& r = records.seen[0];
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.function, "CStep::Invoke");
        EXPECT_EQ(r.key, "errormsg");
        EXPECT_EQ(r.level, KELLogLevel::Error);
        EXPECT_EQ(r.text, thrown);
    }
}
