/*
 * Tests archive::UnZip and its name helpers on archives that MakeZip builds in temp folders. It
 * covers names decoded by their flag bit, recorded permissions mapped to file modes less the
 * process umask, archives with escaping names refused with nothing written, and inputs that are
 * not archives failing. Expected modes use a umask read by setting it and restoring it at once.
 */
#include "deploy_tools/pkg/upgrade/archive/Archive.h"
#include "deploy_tools/pkg/upgrade/tests/ZipMaker.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

using paneltest::MakeZip;

// Every file and folder below root as a relative path, so two calls show whether anything was
// added.
std::set<std::string> Tree(const fs::path& root)
{
    std::set<std::string> all;
    for (auto& p : fs::recursive_directory_iterator(root)) all.insert(fs::relative(p.path(), root).string());
    return all;
}

mode_t Perm(const fs::path& p)
{
    struct stat st{};
    ::stat(p.c_str(), &st);
    // 07777 keeps set-id and sticky bits, so a set-id bit that was not dropped would show.
    return st.st_mode & 07777;
}

// "中文" in GB18030 and in UTF-8.
const std::string kGbName = "\xD6\xD0\xCE\xC4";
const std::string kUtf8Name = "\xE4\xB8\xAD\xE6\x96\x87";

}  // namespace

TEST(UnZip, DecodesNamesByTheirFlagBitsAndKeepsOrdinaryPermissions)
{
    TempDir dir;
    fs::path zip = dir / "client.zip";
    // umask can only be read by setting it; the old value comes back and is restored on the next
    // line.
    mode_t mask = ::umask(022);
    ::umask(mask);
    MakeZip(zip, {
                     {"meta/", "", 0, 040755},
                     {"meta/" + kGbName + ".xml", "gb", 0, 0100644},         // no flag: GB18030
                     {"meta/" + kUtf8Name + "-u.xml", "utf8", 0x800, 0100644},  // UTF-8 flag
                     {"bin\\run.sh", "#!/bin/sh\n", 0, 0104755},                // set-id bit dropped
                     {"locked.txt", "x", 0, 0100000},                           // no bits at all
                     {"dos/readonly.txt", "r", 0, 0, 0x01},
                 });
    fs::path target = dir / "out" / "client_config";
    errorhandler::Error err = archive::UnZip(zip.string(), target.string());
    ASSERT_FALSE(err) << err.Text();

    // The flagless GB18030 name is written under its UTF-8 form, and the UTF-8-flagged name is
    // kept as stored.
    EXPECT_EQ(ReadFile(target / "meta" / (kUtf8Name + ".xml")), "gb");
    EXPECT_EQ(ReadFile(target / "meta" / (kUtf8Name + "-u.xml")), "utf8");
    EXPECT_EQ(ReadFile(target / "bin" / "run.sh"), "#!/bin/sh\n");
    // 0104755 loses its set-id bit and keeps 0755.
    EXPECT_EQ(Perm(target / "bin" / "run.sh"), 0755 & ~mask);
    // A mode with no permission bits falls back to 0666.
    EXPECT_EQ(Perm(target / "locked.txt"), 0666 & ~mask);
    EXPECT_EQ(Perm(target / "meta" / (kUtf8Name + ".xml")), 0644 & ~mask);
    // The DOS read-only attribute gives 0444 plus owner write, so 0644.
    EXPECT_EQ(Perm(target / "dos" / "readonly.txt"), 0644 & ~mask);
    EXPECT_TRUE(fs::is_directory(target / "meta"));
}

TEST(UnZip, RefusesEntriesThatLeaveTheTargetFolderBeforeWritingAnything)
{
    // Parent escapes, absolute paths, backslash forms, drives and a cleaned trailing "..".
    const char* bad[] = {"../x", "/abs", "a/../../x", "..\\x", "\\abs", "C:/x", "C:x", "a/../.."};
    for (const char* name : bad) {
        TempDir dir;
        fs::path zip = dir / "bad.zip";
        // good.txt comes first, so writing entries before checking them all would change the tree.
        MakeZip(zip, {{"good.txt", "fine", 0x800}, {name, "evil", 0x800}});
        fs::path target = dir / "upload" / "target";
        fs::create_directories(target);
        std::set<std::string> before = Tree(dir.Path());
        errorhandler::Error err = archive::UnZip(zip.string(), target.string());
        ASSERT_TRUE(err) << name;
        EXPECT_NE(err.Text().find(name), std::string::npos) << err.Text();
        EXPECT_EQ(Tree(dir.Path()), before) << name;
        // "/abs" and "\abs" would land at the filesystem root, outside the temp folder.
        EXPECT_FALSE(fs::exists("/abs"));
    }
}

TEST(UnZip, CleansNamesThatStayInside)
{
    struct Case {
        const char* in;
        const char* out;
        bool local;
    } cases[] = {
        {"a/./b//c", "a/b/c", true}, {"a\\b\\..\\c", "a/c", true}, {"a/../b", "b", true},
        {"..foo", "..foo", true},    {"../x", "../x", false},       {"/x/../../y", "/y", false},
        {"", ".", true},             {"D:\\x", "D:/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(archive::CleanEntryName(c.in), c.out) << c.in;
        EXPECT_EQ(archive::IsLocalEntryName(archive::CleanEntryName(c.in)), c.local) << c.in;
    }
}

TEST(UnZip, FailsOnWhatIsNotAnArchive)
{
    TempDir dir;
    testsupport::WriteFile(dir / "not.zip", "plain text");
    EXPECT_TRUE(archive::UnZip((dir / "not.zip").string(), (dir / "t").string()));
    EXPECT_TRUE(archive::UnZip((dir / "missing.zip").string(), (dir / "t").string()));
    // Opening fails before any folder is made, so the target is never created.
    EXPECT_FALSE(fs::exists(dir / "t"));
}
