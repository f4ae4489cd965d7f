/*
 * Tests the error package. They cover the text form of KELError, how ErrorIs matches (record codes
 * versus identity through wrapping), how SysError maps ENOENT to ErrNotExist, and how Sprintf
 * accepts std::string arguments and format strings without arguments.
 */
#include "pkg/errors/Error.h"

#include <gtest/gtest.h>

#include <cerrno>

using errorhandler::Error;
using errorhandler::ErrorIs;
using errorhandler::KELError;

TEST(KELErrorText, FormatsMessageHexCodeLevelAndScope)
{
    // The cases check that the code prints in upper-case hex without padding (0x1F4 prints as
    // 0x1F4, 0 as 0x0), that the scope may be negative, that the message is copied literally even
    // with a '%' in it, and that both extremes of the 32-bit fields print correctly.
    struct Case {
        KELError record;
        const char* text;
    } cases[] = {
        {{0xa4c000ce, "pki config not found", 1, 0}, "<Msg:pki config not found, Code:0xA4C000CE, Level:1, Scope:0>"},
        {{0x1f4, "C.InvokeUpgradeStrategy", 2, 7}, "<Msg:C.InvokeUpgradeStrategy, Code:0x1F4, Level:2, Scope:7>"},
        {{0, "", 0, -3}, "<Msg:, Code:0x0, Level:0, Scope:-3>"},
        {{0xffffffff, "100% done", 3, 2147483647}, "<Msg:100% done, Code:0xFFFFFFFF, Level:3, Scope:2147483647>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record.Error(), c.text);
        EXPECT_EQ(Error(c.record).Text(), c.text);
    }
}

TEST(ErrorIs, MatchesRecordsByCodeAndOtherErrorsByIdentity)
{
    // empty and notFound share the code 0xa4082002 but have different messages, so they match,
    // even through a Wrap. other differs only in its code, so it does not.
    Error notFound = KELError{0xa4082002, "meta: not found", 1, 0};
    Error empty = KELError{0xa4082002, "res is empty", 1, 0};
    Error other = KELError{0xa4082000, "meta: data corruption", 1, 0};
    EXPECT_TRUE(ErrorIs(empty, notFound));
    EXPECT_TRUE(ErrorIs(Error::Wrap("query", empty), notFound));
    EXPECT_FALSE(ErrorIs(other, notFound));

    Error sentinel = Error::New("sentinel");
    // The text is the same as sentinel's, but the Impl is a separate one, so identity matching
    // rejects it.
    Error sameText = Error::New("sentinel");
    EXPECT_TRUE(ErrorIs(sentinel, sentinel));
    EXPECT_FALSE(ErrorIs(sameText, sentinel));
    Error wrapped = Error::Wrap("outer", Error::Wrap("middle", sentinel));
    EXPECT_TRUE(ErrorIs(wrapped, sentinel));
    EXPECT_EQ(wrapped.Text(), "outer: middle: sentinel");
    // Matching only looks inward along the chain: the sentinel does not wrap the outer error.
    EXPECT_FALSE(ErrorIs(sentinel, wrapped));
}

TEST(SysError, MissingEntriesAreNotExist)
{
    Error missing = errorhandler::SysError("open", "/x/y", ENOENT);
    EXPECT_TRUE(ErrorIs(missing, errorhandler::ErrNotExist()));
    EXPECT_EQ(missing.Text(), "open /x/y: No such file or directory");
    EXPECT_FALSE(ErrorIs(errorhandler::SysError("open", "/x/y", EACCES), errorhandler::ErrNotExist()));
}

TEST(Sprintf, TakesStringArguments)
{
    std::string key = "/vorn/plm/upgrade/version";
    EXPECT_EQ(errorhandler::Sprintf("etcd.PutToEtcd %s %s", key, std::string("V1")), "etcd.PutToEtcd /vorn/plm/upgrade/version V1");
    EXPECT_EQ(errorhandler::Sprintf("dbtype [%s] creator not implemented", std::string("POSTGRES")),
              "dbtype [POSTGRES] creator not implemented");
    // Without arguments the format is printed through "%s", so a lone '%' comes out literally.
    EXPECT_EQ(errorhandler::Sprintf("plain % text"), "plain % text");
}
