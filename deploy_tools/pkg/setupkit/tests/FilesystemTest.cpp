/*
 * Tests the workspace path helpers, the file reader and writer, the platform.json reader and two
 * text helpers. Paths start from the program folder, which SetCurrentDirectoryOverride can
 * replace, and the workspace root is the parent of that folder. So the override /srv/ws/bin gives
 * the root /srv/ws. Tests that touch files use a paneltest::Workspace, whose constructor sets that
 * override to its own bin folder.
 */
#include "TestWorkspace.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/server/LocalFolder.h"
#include "deploy_tools/pkg/setupkit/utils/Text.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace fsys = setupkit::filesystem;

TEST(Workspace, RootAndPathsBelowIt)
{
    fsys::SetCurrentDirectoryOverride("/srv/ws/bin");
    EXPECT_EQ(fsys::GetWorkSpacePath().value, "/srv/ws");
    // An empty base means the workspace root; the sub-folder, the named folder and then the
    // components follow in that order.
    auto p = fsys::GetPath("", "install", fsys::kSetupInfo, {"db_type.json"});
    EXPECT_TRUE(p.Ok());
    EXPECT_EQ(p.value, "/srv/ws/install/setup_info/db_type.json");
    // An empty sub-folder means "install"; components are appended unchanged.
    EXPECT_EQ(fsys::GetPath("", "", fsys::kWebsites, {"upgrade", "a/../b"}).value, "/srv/ws/install/websites/upgrade/a/../b");
    // A given base is used as it is.
    EXPECT_EQ(fsys::GetPath("/other/", "data", fsys::kUpgrade).value, "/other/data/upgrade");
    // Clearing the override restores the real program folder for the checks below and for later
    // tests.
    fsys::SetCurrentDirectoryOverride("");
    // The real program folder: this test program's.
    auto cur = fsys::GetCurrentDirectory();
    ASSERT_TRUE(cur.Ok());
    EXPECT_TRUE(std::filesystem::exists(cur.value));
}

TEST(Workspace, ReadersAndWriters)
{
    paneltest::Workspace ws;
    auto missing = fsys::NewFileReader("", "install", fsys::kSetupInfo, {"nothing.json"});
    EXPECT_FALSE(missing.Ok());
    // A missing file is reported as ErrNotExist, matched through ErrorIs.
    EXPECT_TRUE(errorhandler::ErrorIs(missing.err, errorhandler::ErrNotExist()));

    // The writer creates the missing parent folders "new/deeper" itself.
    auto w = fsys::NewFileWriter(O_CREAT | O_TRUNC | O_WRONLY, "", "install", fsys::kSetupInfo, {"new/deeper/file.json"});
    ASSERT_TRUE(w.Ok()) << w.err.Text();
    EXPECT_FALSE(w.value->Write("{\"a\":1}"));
    EXPECT_FALSE(w.value->Close());
    auto r = fsys::NewFileReader("", "install", fsys::kSetupInfo, {"new/deeper/file.json"});
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.value->ReadFile().value, "{\"a\":1}");
    // Truncating rewrites the whole file.
    auto w2 = fsys::NewFileWriter(O_CREAT | O_TRUNC | O_WRONLY, "", "install", fsys::kSetupInfo, {"new/deeper/file.json"});
    ASSERT_TRUE(w2.Ok());
    EXPECT_FALSE(w2.value->Write("x"));
    w2.value->Close();
    EXPECT_EQ(testsupport::ReadFile(ws / "install/setup_info/new/deeper/file.json"), "x");
}

TEST(LocalFolderPathCfg, PlatformJsonCases)
{
    paneltest::Workspace ws;
    auto only = setupkit::server::GetLocalFolderPathCfg();
    ASSERT_TRUE(only.Ok());
    EXPECT_EQ(only.value.configPath, "");
    // The workspace fixture sets only the log path, as "log"; the other paths are empty.
    EXPECT_EQ(only.value.logPath, "log");
    EXPECT_EQ(only.value.tempPath, "");

    // Members the reader does not know, such as "Other", are ignored.
    testsupport::WriteFile(ws / "bin/platform.json", R"({"ConfigPath":"/etc/plm","LogPath":"log","TempPath":"tmp","Other":1})");
    auto all = setupkit::server::GetLocalFolderPathCfg();
    EXPECT_EQ(all.value.configPath, "/etc/plm");
    EXPECT_EQ(all.value.tempPath, "tmp");

    testsupport::WriteFile(ws / "bin/platform.json", "{not json");
    EXPECT_FALSE(setupkit::server::GetLocalFolderPathCfg().Ok());

    std::filesystem::remove(ws / "bin/platform.json");
    auto none = setupkit::server::GetLocalFolderPathCfg();
    // With no platform.json at all, the result is empty paths and no error, unlike a file that
    // does not parse.
    EXPECT_TRUE(none.Ok());
    EXPECT_EQ(none.value.logPath, "");
}

TEST(ReplaceBytes, Placeholders)
{
    // Keys are lower case; placeholders in the text match them whatever their case.
    const std::map<std::string, std::string> m = {{"%to_dbuser%", "plm"}, {"%from_dbname%", "old"}};
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"GRANT ALL TO %TO_DBUSER% NOW", "GRANT ALL TO plm NOW"},
        {"%to_dbuser%.%From_DbName%", "plm.old"},
        {"keep %unknown% rest", "keep  rest"},
        {"before % after", "before "},  // an open "%" drops the rest
        {"a%%b", "ab"},
        {"LIKE '%abc%'", "LIKE ''"},
        {"no placeholders", "no placeholders"},
    };
    for (const Case& c : cases) EXPECT_EQ(setupkit::utils::ReplaceBytes(c.in, m), c.out) << c.in;
    // With an empty map, every placeholder is removed.
    EXPECT_EQ(setupkit::utils::ReplaceBytes("x %to_dbuser% y", {}), "x  y");
}

TEST(ContainsWithoutCase, FirstMatch)
{
    // The result is the index of the first case-insensitive match: both entries match, so 0.
    EXPECT_EQ(setupkit::utils::ContainsWithoutCase({"PostgreSQL", "postgresql"}, "postgresql"), 0);
    EXPECT_EQ(setupkit::utils::ContainsWithoutCase({"a", "${UserPassword}"}, "${userpassword}"), 1);
    // No entries gives -1.
    EXPECT_EQ(setupkit::utils::ContainsWithoutCase({}, "x"), -1);
}
