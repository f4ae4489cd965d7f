/*
 * Checks that GetOSInstalledLanguages takes the system language from LC_ALL, then LANG. It also
 * checks that Init followed by SystemLanguage falls back to en-us when neither gives one.
 * RestoreEnv saves both variables for the length of the test and puts them back in its destructor,
 * so the cases' changes do not reach other tests.
 */
#include "deploy_tools/pkg/setupkit/multilanguage/Multilanguage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {
// Puts a variable of the process environment back as it was.
struct RestoreEnv {
    explicit RestoreEnv(const char* name) : name(name)
    {
        // An unset variable leaves value empty, so the destructor unsets it instead of setting it
        // to an empty string.
        if (const char* v = std::getenv(name)) value = v;
    }
    ~RestoreEnv() { value ? setenv(name, value->c_str(), 1) : unsetenv(name); }
    const char* name;
    std::optional<std::string> value;
};
}  // namespace

TEST(OSLanguage, FromTheLocaleOfTheEnvironment)
{
    RestoreEnv lcAll("LC_ALL"), lang("LANG");
    struct Case {
        const char* lcAll;  // nullptr: unset
        const char* lang;
        const char* expected;  // nullptr: not detected
    } cases[] = {
        {nullptr, "zh_CN.UTF-8", "zh-cn"}, {"en_US.UTF-8", "zh_CN.UTF-8", "en-us"}, {nullptr, "de_DE@euro", "de-de"},
        {nullptr, "C.UTF-8", nullptr},     {"POSIX", nullptr, nullptr},            {nullptr, nullptr, nullptr},
        {"", "zh_TW", "zh-tw"},
    };
    for (const Case& c : cases) {
        c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        auto r = setupkit::multilanguage::GetOSInstalledLanguages();
        if (c.expected) {
            ASSERT_TRUE(r.Ok()) << (c.lang ? c.lang : "");
            EXPECT_EQ(r.value, std::vector<std::string>{c.expected});
        } else {
            EXPECT_EQ(r.err.Text(), "not detected: the system language is read from LC_ALL, then LANG (a locale "
                                    "such as zh_CN.UTF-8); neither names one");
        }
        // Init runs after each case, so SystemLanguage reflects the environment that case just
        // set.
        setupkit::multilanguage::Init();
        EXPECT_EQ(setupkit::multilanguage::SystemLanguage(), c.expected ? c.expected : "en-us");
    }
}
