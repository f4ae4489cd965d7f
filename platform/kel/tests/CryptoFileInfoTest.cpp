/*
 * Checks three helpers against fixed expected values: CHashHelper::sha256 as lower-case hex text,
 * CCrc32Static::CalculateFileCrc32 over whole files, and CFileInfoHelper's path normalisation with
 * file-name and suffix extraction. Each test is table-driven, and SCOPED_TRACE names the case that
 * fails.
 */
#include "kel/crypto.h"
#include "kel/os.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(HashHelper, Sha256IsLowerCaseHexOfTheBytes)
{
    struct Case {
        std::string input;
        std::string digest;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // permission item keys: a class setting, and UTF-8 taken byte for byte
        {"part||", "26e85b78cba8b89791542505a2053f1902db4bc6be79896eb1942f9bb5c14b64"},
        {"工艺|read|open", "23a848d8d2ca7b39e2265ac1576d4a9e72b88dd370e59de72e4562cb0c424448"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Starting from "before" shows that sha256 replaces the output instead of appending to it.
        std::string out = "before";
        ASSERT_TRUE(CHashHelper::sha256(c.input, out).Succeeded());
        EXPECT_EQ(out, c.digest);
    }
}

TEST(Crc32Static, ChecksumOfTheWholeFile)
{
    TempDir dir;
    struct Case {
        const char* label;
        std::string content;
        uint32_t crc;
    };
    // The 200000-byte case spans several reads, and the case labelled "above 0x7FFFFFFF" has a
    // checksum with the top bit set.
    const std::vector<Case> cases = {
        {"check value", "123456789", 0xCBF43926u},
        {"empty file", "", 0u},
        {"above 0x7FFFFFFF", "a", 0xE8B7BE43u},
        {"longer than one read", std::string(200000, 'x'), 0x51BF0272u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "f", c.content);
        // Starting at 7 shows that the empty file's 0 was actually written.
        uint32_t crc = 7;
        ASSERT_TRUE(CCrc32Static::CalculateFileCrc32((dir / "f").string(), crc).Succeeded());
        EXPECT_EQ(crc, c.crc);
    }
    // A missing path and a directory both report FileError.
    uint32_t untouched = 0;
    EXPECT_EQ(CCrc32Static::CalculateFileCrc32((dir / "absent").string(), untouched).GetErrorCode(), KELCode::FileError);
    EXPECT_EQ(CCrc32Static::CalculateFileCrc32(dir.Str(), untouched).GetErrorCode(), KELCode::FileError);
    EXPECT_EQ(untouched, 0u);
}

TEST(FileInfoHelper, NamesAndSuffixesOfPaths)
{
    struct Case {
        std::string path;
        std::string normalised;
        std::string name;
        std::string suffix;
    };
    // Backslashes become slashes and doubled separators collapse. The suffix is the text after the
    // name's last dot, so ".profile", "name." and a name without a dot have none, and a trailing
    // slash leaves an empty name.
    const std::vector<Case> cases = {
        {"/proc.xml", "/proc.xml", "proc.xml", "xml"},
        {"C:\\tpl\\\\task.TXP", "C:/tpl/task.TXP", "task.TXP", "TXP"},
        {"//a//b.tar.gz", "/a/b.tar.gz", "b.tar.gz", "gz"},
        {"/a/noext", "/a/noext", "noext", ""},
        {"/a/.profile", "/a/.profile", ".profile", ""},
        {"/a/name.", "/a/name.", "name.", ""},
        {"folder/", "folder/", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string p = c.path;
        CFileInfoHelper::ReplaceFilePath(p);
        EXPECT_EQ(p, c.normalised);
        EXPECT_EQ(CFileInfoHelper::GetFileNameByPath(p), c.name);
        EXPECT_EQ(CFileInfoHelper::GetFileSuffixByPath(p), c.suffix);
    }
}
