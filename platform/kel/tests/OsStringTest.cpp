/*
 * Unit tests for the platform's string, file and path helpers, the process-wide root path setting
 * and the plug-in library manager. The string and file cases are tables run in loops, each failure
 * message naming its input. File tests build their trees in temporary folders and expect listings
 * as sorted full paths. The root path tests save and restore both the environment variable and the
 * host-set root, since that setting outlives a single test. The library tests load a test plug-in
 * from the build's bin folder and from copies placed in temporary folders.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "kel/os.h"
#include "kel/reflection.h"
#include "kel/string.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFile;

// FindStringNoCase returns the byte position of the first case-insensitive match, or UINT64_MAX
// when none; in "abcABC", "CA" matches the 'c' at index 2 followed by 'A'. Bytes above ASCII are
// not case-folded, so the last pair does not match.
TEST(StringHelper, CaseAndSearchOperations)
{
    struct FindCase {
        const char* text;
        const char* what;
        uint64_t pos;
    };
    for (const FindCase& c : std::vector<FindCase>{{"DRIVER={${Windows_Driver}}", "${windows_driver}", 8},
                                                    {"abcABC", "CA", 2},
                                                    {"abc", "abcd", UINT64_MAX},
                                                    {"abc", "x", UINT64_MAX},
                                                    {"", "a", UINT64_MAX},
                                                    {"\xC3\x84x", "\xC3\xA4", UINT64_MAX}}) {
        EXPECT_EQ(CStringHelper::FindStringNoCase(c.text, c.what), c.pos) << c.text << " / " << c.what;
    }

    struct ReplaceCase {
        const char* text;
        const char* what;
        const char* with;
        const char* result;
        uint64_t count;
    };
    // The count is the number of replacements made; "aaaa" with "AA" matches at 0 and 2, each
    // becomes "a", giving "aa" and 2. An empty pattern replaces nothing.
    for (const ReplaceCase& c : std::vector<ReplaceCase>{
             {"Driver={${WINDOWS_DRIVER}};x=${windows_driver}", "${Windows_Driver}", "PG", "Driver={PG};x=PG", 2},
             {"a\r\nb\tc", "\r", "", "a\nb\tc", 1},
             {"aaaa", "AA", "a", "aa", 2},           // no overlap, replacement not searched again
             {"abab", "ab", "ABAB", "ABABABAB", 2},  // replacement holding the pattern
             {"none", "x", "y", "none", 0},
             {"keep", "", "y", "keep", 0}}) {
        std::string text = c.text;
        EXPECT_EQ(CStringHelper::ReplaceStringNoCase(text, c.what, c.with), c.count) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }

    struct CompareCase {
        const char* a;
        const char* b;
        bool caseSensitive;
        int sign;
    };
    for (const CompareCase& c : std::vector<CompareCase>{{"Activity", "activity", false, 0},
                                                          {"Activity", "activity", true, -1},
                                                          {"abc", "ABD", false, -1},
                                                          {"abc", "ab", false, 1},
                                                          {"", "", true, 0},
                                                          {"\xC3\x84", "\xC3\xA4", false, -1}}) {
        const int r = CStringHelper::StringCompare(c.a, c.b, c.caseSensitive);
        // Only the sign is compared, since StringCompare may return any magnitude; case-sensitive
        // "Activity" sorts first because 'A' comes before 'a', and the non-ASCII pair compares by
        // byte value rather than being folded.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b << " " << c.caseSensitive;
    }

    std::string s = "Mixed \xC3\x84 Case_1";
    // ToLower and ToUpper change only ASCII letters; the non-ASCII bytes stay as they were.
    CStringHelper::ToLower(s);
    EXPECT_EQ(s, "mixed \xC3\x84 case_1");
    CStringHelper::ToUpper(s);
    EXPECT_EQ(s, "MIXED \xC3\x84 CASE_1");
}

TEST(StringHelper, SplitTrimDigitsAndUuid)
{
    struct SplitCase {
        const char* text;
        std::vector<std::string> pieces;
    };
    for (const SplitCase& c : std::vector<SplitCase>{{"organization;ROLE", {"organization", "ROLE"}},
                                                      {"a;;b", {"a", "", "b"}},
                                                      {"a;", {"a", ""}},
                                                      {";", {"", ""}},
                                                      {"single", {"single"}},
                                                      {"", {}}}) {
        // n separators give n + 1 pieces, empty ones kept, except that empty input gives no piece
        // at all.
        EXPECT_EQ(CStringHelper::SplitWithChar(c.text, ';'), c.pieces) << "[" << c.text << "]";
    }

    struct TrimCase {
        const char* text;
        const char* trimmed;
    };
    for (const TrimCase& c : std::vector<TrimCase>{{"  /vault/a \t\r\n", "/vault/a"},
                                                    {"\v\fx y\f", "x y"},
                                                    {"   ", ""},
                                                    {"", ""},
                                                    {"inner  kept", "inner  kept"}}) {
        std::string t = c.text;
        // Trim strips whitespace, including \v and \f, from both ends only; inner spaces stay.
        CStringHelper::Trim(t);
        EXPECT_EQ(t, c.trimmed) << "[" << c.text << "]";
    }

    struct DigitCase {
        const char* text;
        bool digital;
    };
    for (const DigitCase& c : std::vector<DigitCase>{
             {"0", true}, {"0480", true}, {"", false}, {"-5", false}, {"1.5", false}, {"12a", false}, {" 1", false}}) {
        // True only for a non-empty run of decimal digits: leading zeros pass, while a sign, a
        // point, a letter or a space fails.
        EXPECT_EQ(CStringHelper::IsDigital(c.text), c.digital) << "[" << c.text << "]";
    }

    // Form "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", x lower-case hex, y one of 8, 9, a, b.
    auto wellFormed = [](const std::string& id) {
        // Checks the version digit '4' at index 14 and the variant digit at index 19 before
        // walking all 36 characters.
        if (id.size() != 36 || id[14] != '4' || std::string("89ab").find(id[19]) == std::string::npos) return false;
        for (size_t i = 0; i < id.size(); ++i) {
            // Dashes must sit exactly at 8, 13, 18 and 23, and every other character must be
            // lower-case hex.
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash != (id[i] == '-')) return false;
            if (!dash && std::string("0123456789abcdef").find(id[i]) == std::string::npos) return false;
        }
        return true;
    };
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = CStringHelper::CreateUUIDString();
        EXPECT_TRUE(wellFormed(id)) << id;
        seen.insert(id);
    }
    // 200 distinct entries in the set means no UUID repeated within the sample.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(FileHelper, ListingsAreSortedFullPaths)
{
    TempDir dir;
    const std::string root = dir.Str();
    // The names show byte-order sorting: 'A' (0x41) before '_' (0x5F) before 'a' (0x61), so
    // "A.JSON", "_x.json", "a.json".
    for (const char* name : {"b.json", "A.JSON", "a.json", "c.txt", "noext", "_x.json"}) WriteFile(dir / name, "{}");
    for (const char* sub : {"zeta", "Alpha", "mid"}) fs::create_directories(dir / sub);
    WriteFile(dir / "mid" / "inner.json", "{}");
    WriteFile(dir / "zeta" / "deep.txt", "x");
    // The symlink to a file is listed as a file.
    fs::create_symlink(dir / "a.json", dir / "link.json");

    // The list starts with "kept" to show that results are appended, not assigned.
    std::vector<std::string> files{"kept"};
    ASSERT_FALSE(CFileHelper::GetFilesOfDir(root, false, files).Failed());
    EXPECT_EQ(files, (std::vector<std::string>{"kept", root + "/A.JSON", root + "/_x.json", root + "/a.json",
                                               root + "/b.json", root + "/c.txt", root + "/link.json",
                                               root + "/noext"}))
        << "appended after what the list held, sorted by name, folders left out";

    std::vector<std::string> json;
    // A trailing slash on the folder does not double the separator, ".json" also matches "A.JSON",
    // and mid/inner.json is absent because the listing is not recursive.
    ASSERT_FALSE(CFileHelper::GetFilesOfDir(root + "/", ".json", false, json).Failed());
    EXPECT_EQ(json, (std::vector<std::string>{root + "/A.JSON", root + "/_x.json", root + "/a.json", root + "/b.json",
                                              root + "/link.json"}));

    std::vector<std::string> all;
    // The extension given without a dot matches too; the recursive listing reaches zeta/deep.txt.
    ASSERT_FALSE(CFileHelper::GetFilesOfDir(root, "txt", true, all).Failed());
    EXPECT_EQ(all, (std::vector<std::string>{root + "/c.txt", root + "/zeta/deep.txt"}));

    std::vector<std::string> subs;
    ASSERT_FALSE(CFileHelper::GetSubDir(root, subs).Failed());
    // GetSubDir lists only folders, sorted by name.
    EXPECT_EQ(subs, (std::vector<std::string>{root + "/Alpha", root + "/mid", root + "/zeta"}));

    // A relative folder gives full paths too.
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    std::vector<std::string> relative;
    const CKELStatus relStatus = CFileHelper::GetSubDir("mid/..", relative);
    // The working directory is restored before any ASSERT, because a failing ASSERT returns from
    // the test and would leave it changed for later tests.
    fs::current_path(before);
    ASSERT_FALSE(relStatus.Failed());
    // "mid/.." resolves to the root, so its three folders come back as absolute paths.
    ASSERT_EQ(relative.size(), 3u);
    EXPECT_TRUE(fs::path(relative[0]).is_absolute()) << relative[0];
    EXPECT_TRUE(fs::is_directory(relative[0]));

    // A missing path and a path to a file both fail with FileError, name the path in the message
    // and leave the output list untouched.
    for (const std::string& bad : {root + "/missing", root + "/a.json"}) {
        std::vector<std::string> out{"kept"};
        const CKELStatus st = CFileHelper::GetFilesOfDir(bad, false, out);
        EXPECT_TRUE(st.Failed()) << bad;
        EXPECT_EQ(st.GetErrorCode(), KELCode::FileError);
        EXPECT_NE(st.GetErrorMessage().find(bad), std::string::npos) << st.GetErrorMessage();
        EXPECT_EQ(out, std::vector<std::string>{"kept"});
        EXPECT_TRUE(CFileHelper::GetSubDir(bad, out).Failed());
    }
}

TEST(FileHelper, PathsFoldersAndFiles)
{
    struct SplitCase {
        const char* path;
        const char* name;
        const char* ext;
    };
    for (const SplitCase& c : std::vector<SplitCase>{{"/v/class/ECN.json", "ECN", "json"},
                                                      {"/v/archive.tar.gz", "archive.tar", "gz"},
                                                      {"/v/.profile", ".profile", ""},
                                                      {"noext", "noext", ""},
                                                      {"C.D/x", "x", ""}}) {
        // Both outputs start as "old" to show each is overwritten, even with an empty extension;
        // the split uses the last dot of the final component, a leading dot is no extension, and
        // the dot in folder "C.D" is ignored.
        std::string name = "old", ext = "old";
        CFilePathHelper::SplitFileName(c.path, name, ext);
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
    // AppendPath joins with exactly one slash, whatever slashes the two pieces bring.
    EXPECT_EQ(CFilePathHelper::AppendPath("/root/", "/cfg"), "/root/cfg");
    EXPECT_EQ(CFilePathHelper::AppendPath(CFilePathHelper::AppendPath("/root", "cfg"), "database"), "/root/cfg/database");
    EXPECT_EQ(CFilePathHelper::AppendPath("/", "x"), "/x");

    TempDir dir;
    const std::string nested = (dir / "run" / "WFTemplate").string();
    // Without the second argument set, missing parents are not created; with it they are, and an
    // existing folder still counts as success.
    EXPECT_FALSE(CFileHelper::CreateFolder(nested, false)) << "the parent is missing";
    EXPECT_TRUE(CFileHelper::CreateFolder(nested, true));
    EXPECT_TRUE(CFileHelper::CreateFolder(nested, true)) << "an existing folder is fine";
    EXPECT_TRUE(CFilePathHelper::FilePathExists(nested));

    const std::string file = (dir / "f.bin").string();
    EXPECT_FALSE(CFilePathHelper::FilePathExists(file));
    // GetFileSize gives -1 for a missing path and for a folder.
    EXPECT_EQ(CFileHelper::GetFileSize(file), -1);
    WriteFile(file, "12345");
    EXPECT_TRUE(CFilePathHelper::FilePathExists(file));
    EXPECT_EQ(CFileHelper::GetFileSize(file), 5);
    EXPECT_EQ(CFileHelper::GetFileSize(dir.Str()), -1);
    EXPECT_TRUE(CFileHelper::Delete(file));
    EXPECT_FALSE(CFilePathHelper::FilePathExists(file));
    // Delete refuses a folder that still has content, so the nested folders remain.
    EXPECT_FALSE(CFileHelper::Delete(dir.Str())) << "a folder with content is not removed";
    EXPECT_TRUE(CFilePathHelper::FilePathExists(nested));
}

namespace {
// The root is process-wide: an engine started by an earlier test of the same
// process leaves its workspace set. Each test starts with neither the host's
// root nor KEL_ROOT_PATH, and gives both back as it found them.
class LocalPathConfigTest : public ::testing::Test {
protected:
    // The optionals tell an unset value apart from an empty one, so TearDown can restore exactly
    // what it found.
    void SetUp() override
    {
        if (const char* env = std::getenv("KEL_ROOT_PATH")) m_env = env;
        unsetenv("KEL_ROOT_PATH");
        std::string root;
        if (CLocalPathConfig::GetRootPath(root).Succeeded()) m_hostRoot = root;
        CLocalPathConfig::SetRootPath("");
    }
    void TearDown() override
    {
        // With no host root saved, an empty root is set, which clears any root a test set.
        CLocalPathConfig::SetRootPath(m_hostRoot.value_or(""));
        if (m_env) {
            setenv("KEL_ROOT_PATH", m_env->c_str(), 1);
        } else {
            unsetenv("KEL_ROOT_PATH");
        }
    }

private:
    std::optional<std::string> m_env;
    std::optional<std::string> m_hostRoot;
};
}  // namespace

TEST_F(LocalPathConfigTest, RootFromEnvironmentThenFromTheHost)
{
    // With neither root nor variable set, GetRootPath fails with NotInitialized and leaves its
    // output untouched.
    std::string root = "unchanged";
    const CKELStatus none = CLocalPathConfig::GetRootPath(root);
    EXPECT_TRUE(none.Failed());
    EXPECT_EQ(none.GetErrorCode(), KELCode::NotInitialized);
    EXPECT_EQ(root, "unchanged");

    setenv("KEL_ROOT_PATH", "/srv/plm", 1);
    ASSERT_FALSE(CLocalPathConfig::GetRootPath(root).Failed());
    EXPECT_EQ(root, "/srv/plm");

    CLocalPathConfig::SetRootPath("/opt/workspace");
    ASSERT_FALSE(CLocalPathConfig::GetRootPath(root).Failed());
    EXPECT_EQ(root, "/opt/workspace") << "what the host set wins";

    CLocalPathConfig::SetRootPath("");
    ASSERT_FALSE(CLocalPathConfig::GetRootPath(root).Failed());
    EXPECT_EQ(root, "/srv/plm") << "an empty root clears what the host set";
}

namespace {
using CreateFn = CEnableReflection* (*)(const std::string&);
using AnswerFn = int (*)();

// Resolved with canonical so it compares as a string with the path the loaded library reports.
std::string BinDir() { return fs::canonical(UPGRADE_BINARY_DIR "/bin").string(); }
}  // namespace

TEST(LibraryMgr, LoadsPackageBesideTheLibrariesAndFindsExports)
{
    // The package name maps to lib<name>.so in the bin folder.
    auto [status, descriptor] = CLibraryMgr::Instance().LoadConfigLibrary("kel_testplugin");
    ASSERT_FALSE(status.Failed()) << status.GetErrorMessage();
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->GetPackageName(), "kel_testplugin");
    std::shared_ptr<CLibrary> library = descriptor->GetLibrary();
    ASSERT_TRUE(library && library->IsLoaded());
    EXPECT_EQ(library->GetPath(), BinDir() + "/libkel_testplugin.so");

    auto create = reinterpret_cast<CreateFn>(library->GetExportFunction("CreateReflectionClassObject"));
    ASSERT_NE(create, nullptr);
    std::unique_ptr<CEnableReflection> made(create("ctestpluginobject"));
    // A lower-case class name still creates the object, and an unknown name gives nullptr.
    EXPECT_NE(made, nullptr) << "the plug-in matches class names without regard to case";
    EXPECT_EQ(create("CUnknownStrategy"), nullptr);
    EXPECT_EQ(library->GetExportFunction("NoSuchExport"), nullptr);
    EXPECT_EQ(library->GetExportFunction(""), nullptr);
    // A library built with a null handle yields nullptr for any export.
    EXPECT_EQ(CLibrary("nothing", nullptr).GetExportFunction("KelTestPluginAnswer"), nullptr);

    // The library stays loaded once every descriptor is gone.
    auto answer = reinterpret_cast<AnswerFn>(library->GetExportFunction("KelTestPluginAnswer"));
    const std::string path = library->GetPath();
    descriptor.reset();
    library.reset();
    // RTLD_NOLOAD returns a handle only if the library is still mapped, and the dlclose drops the
    // extra reference that call took; calling answer afterwards shows its code is still there.
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr);
    if (still) dlclose(still);
    EXPECT_EQ(answer(), 42);

    auto [again, second] = CLibraryMgr::Instance().LoadConfigLibrary("kel_testplugin");
    ASSERT_FALSE(again.Failed());
    // Loading again returns the same function address, so the same loaded image is reused.
    EXPECT_EQ(reinterpret_cast<AnswerFn>(second->GetLibrary()->GetExportFunction("KelTestPluginAnswer")), answer);
}

TEST(LibraryMgr, SearchOrderAndRefusedPackages)
{
    TempDir first, second;
    const fs::path plugin = fs::path(BinDir()) / "libkel_testplugin.so";
    // The plug-in is copied under new names; kel_ordered exists in both folders so the search
    // order decides which copy is found.
    fs::copy_file(plugin, first / "libkel_ordered.so");
    fs::copy_file(plugin, second / "libkel_ordered.so");
    fs::copy_file(plugin, second / "libkel_fromenv.so");
    CLibraryMgr::Instance().AddSearchFolder(first.Str());
    // KEL_LIBRARY_PATH is colon-separated, and the nonexistent entry is passed over.
    setenv("KEL_LIBRARY_PATH", ("/nonexistent:" + second.Str()).c_str(), 1);

    struct Case {
        const char* package;
        std::string path;  // empty: refused
    };
    // Unknown names, names with a path separator, a leading dot or no text at all are refused with
    // LibraryLoadError and no descriptor.
    const std::vector<Case> cases = {
        {"kel_ordered", (first / "libkel_ordered.so").string()},  // an added folder comes first
        {"kel_fromenv", (second / "libkel_fromenv.so").string()},
        {"kel_no_such_package", ""},
        {"../bin/kel_testplugin", ""},
        {"sub/kel_testplugin", ""},
        {".hidden", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto [status, descriptor] = CLibraryMgr::Instance().LoadConfigLibrary(c.package);
        if (c.path.empty()) {
            EXPECT_TRUE(status.Failed()) << c.package;
            EXPECT_EQ(status.GetErrorCode(), KELCode::LibraryLoadError) << c.package;
            EXPECT_EQ(descriptor, nullptr) << c.package;
        } else {
            ASSERT_FALSE(status.Failed()) << c.package << ": " << status.GetErrorMessage();
            EXPECT_EQ(descriptor->GetLibrary()->GetPath(), c.path);
            EXPECT_NE(descriptor->GetLibrary()->GetExportFunction("KelTestPluginAnswer"), nullptr);
        }
    }
    unsetenv("KEL_LIBRARY_PATH");
}
