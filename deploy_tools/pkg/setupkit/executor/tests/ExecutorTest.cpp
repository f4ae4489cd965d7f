#include "deploy_tools/pkg/setupkit/executor/DecodedWriter.h"
#include "deploy_tools/pkg/setupkit/executor/Process.h"

#include <gtest/gtest.h>

#include <string>

using namespace setupkit::executor;

namespace {

// "中文" in GBK and in Big5, and in UTF-8.
const std::string kGbk = "\xD6\xD0\xCE\xC4";
const std::string kBig5 = "\xA4\xA4\xA4\xE5";
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

std::string Decode(const std::string& lang, const std::string& bytes)
{
    DecodedWriter w(lang);
    w.Write(bytes);
    w.Flush();
    return w.Output();
}

}  // namespace

TEST(DecodedWriter, ChoosesTheEncodingByLanguage)
{
    struct Case {
        const char* lang;
        std::string in;
        std::string out;
    } cases[] = {
        {"zh-cn", "ok " + kGbk, "ok " + kUtf8},
        {"ZH-CN", kGbk, kUtf8},
        {"zh-tw", kBig5, kUtf8},
        {"en-us", kGbk, kGbk},
        {"", kUtf8, kUtf8},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.lang, c.in), c.out) << c.lang;
}

TEST(DecodedWriter, JoinsCharactersSplitAcrossBuffersAndWrites)
{
    // A two-byte character straddles the 4096-byte buffer edge inside one write.
    std::string in(4095, 'a');
    in += kGbk;
    std::string expected(4095, 'a');
    expected += kUtf8;
    EXPECT_EQ(Decode("zh-cn", in), expected);

    // And across two separate writes.
    DecodedWriter w("zh-cn");
    w.Write(kGbk.substr(0, 1));
    w.Write(kGbk.substr(1));
    w.Flush();
    EXPECT_EQ(w.Output(), kUtf8);

    // A character cut off at the very end, and a byte no character starts with.
    EXPECT_EQ(Decode("zh-cn", "x" + kGbk.substr(0, 1)), "x\xEF\xBF\xBD");
    EXPECT_EQ(Decode("zh-cn", "a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(RunProcess, ArgumentsReachTheProgramUnchanged)
{
    // Words with blanks, quotes and shell characters arrive as they were given.
    std::vector<std::string> args = {"-c", "printf '%s\\n' \"$@\"; printf 'E' >&2; exit 3", "sh",
                                     "a b", "\"q\"", "$HOME;rm", "`x`"};
    ProcessResult r = RunProcess("sh", args);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.out, "a b\n\"q\"\n$HOME;rm\n`x`\n");
    EXPECT_EQ(r.err, "E");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.FailureText(), "exit status 3");
}

TEST(RunProcess, EnvironmentAndInputGoToTheChildOnly)
{
    ProcessOptions o;
    o.env = {{"UPG_TEST_SECRET", "s3cr3t"}, {"HOME", "/nowhere"}};
    o.input = "line one\n";
    o.hasInput = true;
    ProcessResult r = RunProcess("sh", {"-c", "printf '%s|%s|' \"$UPG_TEST_SECRET\" \"$HOME\"; cat"}, o);
    ASSERT_TRUE(r.Succeeded()) << r.FailureText();
    EXPECT_EQ(r.out, "s3cr3t|/nowhere|line one\n");
    EXPECT_EQ(std::getenv("UPG_TEST_SECRET"), nullptr);

    // Without input the child reads an empty standard input.
    r = RunProcess("sh", {"-c", "cat; echo end"});
    EXPECT_EQ(r.out, "end\n");

    // A child that does not read its input does not take the caller down.
    ProcessOptions big;
    big.input.assign(1 << 20, 'x');
    big.hasInput = true;
    r = RunProcess("true", {}, big);
    EXPECT_TRUE(r.Succeeded());
}

TEST(RunProcess, ProgramThatCannotStart)
{
    ProcessResult r = RunProcess("/nonexistent/client", {"x"});
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.FailureText().find("/nonexistent/client"), std::string::npos);
    EXPECT_NE(r.FailureText().find("No such file"), std::string::npos);
}
