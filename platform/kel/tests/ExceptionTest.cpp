/*
 * Checks the error primitives: an exception carrying a code and its text, a status with success or
 * failure plus code and message, the hr suffix format for codes, and the log path that hands a
 * record's function, key, level and text to an installed observer.
 */
#include "kel/exception.h"
#include "kel/log.h"

#include <gtest/gtest.h>

TEST(KelException, CarriesCodeAndText)
{
    CKELException e(static_cast<int32_t>(0xA4C0003E), "json member [x] not exist!");
    EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xA4C0003E));
    EXPECT_EQ(e.GetDescription(), "json member [x] not exist!");
    EXPECT_STREQ(e.what(), "json member [x] not exist!");
}

TEST(KelStatus, SuccessAndFailure)
{
    EXPECT_FALSE(CKELStatus::OK().Failed());
    EXPECT_TRUE(CKELStatus::Fail().Failed());
    CKELStatus s(false, 404, "missing");
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(s.GetErrorCode(), 404);
    EXPECT_EQ(s.GetErrorMessage(), "missing");
}

TEST(KelHrText, UpperCaseHexOfTheUnsignedCode)
{
    // The code is shown as its unsigned bit pattern in upper-case hex without zero padding, so
    // 0x1f gives 0x1F.
    EXPECT_EQ(KELHrText(static_cast<int32_t>(0xA4c0003e)), "<hr=0xA4C0003E>");
    EXPECT_EQ(KELHrText(0x1f), "<hr=0x1F>");
}

namespace {
struct Seen {
    std::string function, key, text;
    int level = 0;
};
void Observe(const char*, int, const char* function, const char* key, int level, const std::string& text, void* ud)
{
    auto* s = static_cast<Seen*>(ud);
    s->function = function;
    s->key = key;
    s->level = level;
    s->text = text;
}
}  // namespace

TEST(KelLog, RecordReachesObserverWithItsFields)
{
    Seen seen;
    // The observer writes into a local Seen, so it is removed before the test ends.
    CLog::SetObserver(&Observe, &seen);
    KEL_LOG_ERROR("CMigrationState::Initialize", "load failed", static_cast<int32_t>(0xA4520001));
    CLog::SetObserver(nullptr, nullptr);
    EXPECT_EQ(seen.function, "CMigrationState::Initialize");
    EXPECT_EQ(seen.key, "errormsg");
    EXPECT_EQ(seen.level, 40000);
    // An error record gets key errormsg and level 40000, and its text has the code's hr suffix
    // appended.
    EXPECT_EQ(seen.text, "load failed<hr=0xA4520001>");
}
