// The vault step end to end, as the panel runs "UpgradeVault" through the
// strategy runner, on the vault fixture's installation and the services
// stand-in: the instance "main" (disk1 with "/data" and "/data2", disk2 with
// "/more") holds the files the 2024 vault "main" stored, plain, in LZMA form
// (made by xz) and as LZ4 frames (made by CLz4Helper); "archive" has no
// instance.
#include "VaultFixture.h"

#include "UpgradeVaultMgr2024.h"

#include "Lz4Helper.h"

#include "kel/exception.h"
#include "kel/log.h"

#include "testsupport/Process.h"

#include <algorithm>
#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// Bytes that compress and span more than one LZ4 block.
std::string Sample(const std::string& seed, int lines)
{
    std::string bytes;
    for (int i = 0; i < lines; ++i) bytes += seed + " line " + std::to_string(i % 113) + "\n";
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

class VaultStrategyTest : public coremovertest::VaultFixture {
protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        StartServices({{"main", {{"disk1", {"/data", "/data2"}}, {"disk2", {"/more"}}}}});
        PutStoredFile("main", "disk1", "/data", "f1.bin", "plain one");
        PutStoredFile("main", "disk1", "/data", "f2.lzma", Lzma(kDrawing));
        PutStoredFile("main", "disk2", "/more", "f3.lz4", Lz4(kNotes));
        PutStoredFile("main", "disk2", "/more", "f3-1.lz4", Lz4(kOldNotes));
        PutStoredFile("main", "disk1", "/data2", "f3-0.txt", "notes v0");
        PutStoredFile("main", "disk1", "/data2", "f11.lz4", Lz4(kPart));
        services->StandIn().ClearRequests();
    }

    std::string Lz4(const std::string& bytes)
    {
        testsupport::WriteFile(ws / "plain.in", bytes);
        EXPECT_TRUE(CLz4Helper::CompressFile((ws / "plain.in").string(), (ws / "plain.lz4").string()));
        return testsupport::ReadFile(ws / "plain.lz4");
    }
    std::string Lzma(const std::string& bytes)
    {
        testsupport::WriteFile(ws / "plain.in", bytes);
        const auto r = testsupport::Run({"xz", "--format=lzma", "--keep", "--force", (ws / "plain.in").string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return testsupport::ReadFile(ws / "plain.in.lzma");
    }

    std::string Value(const std::string& sql)
    {
        const Rows rows = Query(sql);
        return rows.size() == 1 && rows[0].size() == 1 && rows[0][0] ? *rows[0][0] : "<none>";
    }
    // Where a file's current row points now: its stored file's bytes.
    std::optional<std::string> CurrentBytes(int64_t objectId)
    {
        const Rows rows = Query("SELECT vault, virtual_disk, path, file_name FROM plm_file WHERE object_id = " +
                                std::to_string(objectId));
        if (rows.size() != 1) return std::nullopt;
        return StoredFile(*rows[0][0], *rows[0][1], *rows[0][2], *rows[0][3]);
    }

    // Every row of the tables the step writes, by table.
    std::map<std::string, Rows> Tables()
    {
        std::map<std::string, Rows> tables;
        for (const char* table : {"u_vault", "u_vault_path", "plm_file", "plm_file_h", "u_file", "uh_file",
                                  "u_drawingfile"})
            tables[table] = Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3");
        return tables;
    }
    size_t TempFiles() const
    {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(Version() / "temp")) n += e.exists() ? 1 : 0;
        return n;
    }

    const std::string kDrawing = Sample("drawing", 40000);
    const std::string kNotes = Sample("notes", 30);
    const std::string kOldNotes = Sample("old notes", 9000);
    const std::string kPart = Sample("part", 20000);
};

TEST_F(VaultStrategyTest, MapsTheVaultsPlacesTheFilesRestoresTheCompressedOnesAndASecondRunAsksNothing)
{
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeVault", &result), 200) << result;
    EXPECT_EQ(result, "{}");

    // "archive" has no instance: no row. One path row per path of main's disks.
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, source_name, vault FROM u_vault"),
              (Rows{{"1", "900", "main", "main"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, source_path, vault, virtual_disk, path FROM u_vault_path "
                    "ORDER BY virtual_disk, path"),
              (Rows{{"1", "900", "/data", "main", "disk1", "/data"},
                    {"1", "900", "/data2", "main", "disk1", "/data2"},
                    {"1", "900", "/more", "main", "disk2", "/more"}}));

    // Files of "main" placed through U_VAULT_PATH, the one of "archive" not;
    // the restored ones on new stored files, uncompressed ("" algorithm).
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, vault, virtual_disk, path, file_type, encryption_algorithm, "
                    "file_size, crc FROM plm_file ORDER BY 1"),
              (Rows{{"1", "file", "plain.txt", "main", "disk1", "/data", "txt", "", "10", "3000000000"},
                    {"2", "file", "drawing.dwg", "main", "disk1", "/data", "dwg", "", "2300000", "11"},
                    {"3", "file", "notes", "main", "disk2", "/more", "", "", "3400000000", "12"},
                    {"4", "file", "old.txt", std::nullopt, std::nullopt, std::nullopt, "txt", "", "4", "13"},
                    {"11", "file", "part.dwg", "main", "disk1", "/data2", "dwg", "", "7", "14"}}));
    EXPECT_EQ(Query("SELECT object_id, file_name FROM plm_file WHERE object_id IN (1, 4) ORDER BY 1"),
              (Rows{{"1", "f1.bin"}, {"4", "f4.bin"}}));
    EXPECT_EQ(CurrentBytes(1), "plain one");
    EXPECT_EQ(CurrentBytes(2), kDrawing);
    EXPECT_EQ(CurrentBytes(3), kNotes);
    EXPECT_EQ(CurrentBytes(11), kPart);
    const std::string drawing = Value("SELECT file_name FROM plm_file WHERE object_id = 2");
    EXPECT_EQ(drawing.substr(drawing.size() - 4), ".dwg");
    EXPECT_EQ(Query("SELECT source_object_id, compressflag FROM u_file ORDER BY 1"),
              (Rows{{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "0"}}));
    EXPECT_EQ(Query("SELECT source_object_id, compressflag FROM u_drawingfile"), (Rows{{"11", "0"}}));

    // History: 2's row shared the current stored file and follows it; 3's two
    // rows that shared a compressed file of their own point at one restored
    // file; 3's plain row stays.
    const std::string oldNotes = Value("SELECT file_name FROM plm_file_h WHERE object_id = 3 AND snapshot_object_id = 801");
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, vault, virtual_disk, path, file_name, encryption_algorithm "
                    "FROM plm_file_h ORDER BY 1, 2"),
              (Rows{{"2", "801", "main", "disk1", "/data", drawing, ""},
                    {"3", "801", "main", "disk2", "/more", oldNotes, ""},
                    {"3", "802", "main", "disk2", "/more", oldNotes, ""},
                    {"3", "803", "main", "disk1", "/data2", "f3-0.txt", ""}}));
    EXPECT_EQ(StoredFile("main", "disk2", "/more", oldNotes), kOldNotes);
    // The middle tables keep the 2024 location; their flag is what counts.
    EXPECT_EQ(Query("SELECT source_object_id, source_snapshot_object_id, compressflag, file_name FROM uh_file "
                    "ORDER BY 1, 2"),
              (Rows{{"2", "801", "0", "f2.lzma"}, {"3", "801", "0", "f3-1.lz4"}, {"3", "802", "0", "f3-1.lz4"},
                    {"3", "803", "0", "f3-0.txt"}}));

    // Each compressed file restored once and then deleted; nothing left in temp.
    EXPECT_EQ(RequestsOf("PUT").size(), 4u);
    std::vector<std::string> deleted;
    for (const auto& r : RequestsOf("DELETE")) deleted.push_back(r.target.substr(r.target.rfind('/') + 1));
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"f11.lz4", "f2.lzma", "f3-1.lz4", "f3.lz4"}));
    EXPECT_FALSE(StoredFile("main", "disk1", "/data", "f2.lzma"));
    EXPECT_FALSE(StoredFile("main", "disk2", "/more", "f3-1.lz4"));
    EXPECT_EQ(TempFiles(), 0u);

    // Run again: no service is asked and no row changes.
    const auto before = Tables();
    services->StandIn().ClearRequests();
    ASSERT_EQ(InvokeStep("UpgradeVault", &result), 200) << result;
    EXPECT_TRUE(services->StandIn().Requests().empty());
    EXPECT_EQ(Tables(), before);
}

TEST_F(VaultStrategyTest, EachMappingTableIsFilledOnlyWhileEmptyAndAnInstanceTakesItsFirstVaultsPaths)
{
    struct Case {
        const char* label;
        const char* prepare;  // on the target database
        Rows vaults;
        size_t pathRows;
    };
    const std::vector<Case> cases = {
        {"both empty", "", {{"1", "main", "main"}, {"3", "MAIN", "main"}}, 3},
        {"U_VAULT filled already", "INSERT INTO u_vault VALUES (9, 900, 'old', 'old')", {{"9", "old", "old"}}, 3},
        {"U_VAULT_PATH filled already", "INSERT INTO u_vault_path VALUES (9, 900, '/x', 'old', 'd', '/x')",
         {{"1", "main", "main"}, {"3", "MAIN", "main"}}, 1},
    };
    // A second 2024 vault of the instance "main": only the first one's paths.
    db.Legacy().Exec("INSERT INTO t_vault VALUES (3, 900, 'MAIN')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        db.Target().Exec("DELETE FROM u_vault; DELETE FROM u_vault_path");
        if (*c.prepare) db.Target().Exec(c.prepare);
        std::string result;
        ASSERT_EQ(InvokeStep("UpgradeVault", &result), 200) << result;
        EXPECT_EQ(Query("SELECT source_object_id, source_name, vault FROM u_vault ORDER BY 1"), c.vaults);
        EXPECT_EQ(Value("SELECT count(*) FROM u_vault_path"), std::to_string(c.pathRows));
        EXPECT_EQ(Value("SELECT count(*) FROM u_vault_path WHERE source_object_id = 3"), "0");
    }
}

// Files that cannot be restored: a truncated LZMA stream (2, whose history
// row shares it), a truncated LZ4 frame (3) and a name that names no file of
// its own (11). Each is logged and stays as it was; the others are restored
// and the step then fails. Once mended, the next run restores them.
TEST_F(VaultStrategyTest, AFileThatCannotBeRestoredStaysAsItWasAndFailsTheStepAfterTheOthers)
{
    const std::string lzma = Lzma(kDrawing);
    const std::string lz4 = Lz4(kNotes);
    PutStoredFile("main", "disk1", "/data", "f2.lzma", lzma.substr(0, lzma.size() / 2));
    PutStoredFile("main", "disk2", "/more", "f3.lz4", lz4.substr(0, lz4.size() - 6));
    db.Legacy().Exec("UPDATE t_drawingfile SET name = '..'");
    services->StandIn().ClearRequests();

    LogCapture log;
    EXPECT_EQ(InvokeStep("UpgradeVault"), CoreMoverCode::VaultFileNotRestored);
    const std::string code = KELHrText(CoreMoverCode::VaultFileNotRestored);
    const std::string current = "CUpgradeVaultMgr2024::UpgradeCompressFileByJsonObj";
    const std::string history = "CUpgradeVaultMgr2024::UpgradeCompressHFileByJsonObj";
    EXPECT_TRUE(log.Has(current, "compressed vault file not restored. class:file object_id:2 name:drawing.dwg" + code));
    EXPECT_TRUE(log.Has(history, "compressed vault file not restored. class:file object_id:2 name:drawing.dwg" + code));
    EXPECT_TRUE(log.Has(current, "compressed vault file not restored. class:file object_id:3 name:notes" + code));
    EXPECT_TRUE(log.Has(current, "vault file name names no file. class:file object_id:11 name:.." + code));
    EXPECT_TRUE(log.Has("CUpgradeVaultMgr2024::UpgradeCompressFiles", "compressed vault files not restored:4" + code));

    // Nothing of them stored or changed; 3's history file is restored.
    EXPECT_EQ(Query("SELECT object_id, file_name FROM plm_file WHERE object_id IN (2, 3, 11) ORDER BY 1"),
              (Rows{{"2", "f2.lzma"}, {"3", "f3.lz4"}, {"11", "f11.lz4"}}));
    EXPECT_EQ(Query("SELECT source_object_id, compressflag FROM u_file WHERE source_object_id IN (2, 3) ORDER BY 1"),
              (Rows{{"2", "1"}, {"3", "2"}}));
    EXPECT_EQ(Value("SELECT compressflag FROM u_drawingfile"), "2");
    EXPECT_EQ(Query("SELECT source_object_id, source_snapshot_object_id, compressflag FROM uh_file "
                    "WHERE compressflag <> 0 ORDER BY 1, 2"),
              (Rows{{"2", "801", "1"}}));
    EXPECT_EQ(StoredFile("main", "disk1", "/data", "f2.lzma"), lzma.substr(0, lzma.size() / 2));
    EXPECT_TRUE(StoredFile("main", "disk2", "/more", "f3.lz4"));
    EXPECT_TRUE(StoredFile("main", "disk1", "/data2", "f11.lz4"));
    EXPECT_EQ(RequestsOf("PUT").size(), 1u);
    EXPECT_EQ(RequestsOf("DELETE").size(), 1u);
    EXPECT_EQ(TempFiles(), 0u);

    PutStoredFile("main", "disk1", "/data", "f2.lzma", lzma);
    PutStoredFile("main", "disk2", "/more", "f3.lz4", lz4);
    db.Target().Exec("UPDATE plm_file SET name = 'part.dwg' WHERE object_id = 11");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeVault", &result), 200) << result;
    EXPECT_EQ(CurrentBytes(2), kDrawing);
    EXPECT_EQ(CurrentBytes(3), kNotes);
    EXPECT_EQ(CurrentBytes(11), kPart);
    EXPECT_EQ(Value("SELECT count(*) FROM uh_file WHERE compressflag <> 0"), "0");
    EXPECT_EQ(TempFiles(), 0u);
}

// The database refuses the commit of file 2's unit after its plain file was
// stored: its rows stay on the compressed file, which is not deleted, and the
// next run restores it.
TEST_F(VaultStrategyTest, ACommitFailureKeepsTheCompressedFileAndTheRowsOnIt)
{
    db.Target().Exec(
        "CREATE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql AS "
        "'BEGIN RAISE EXCEPTION ''commit refused''; END'");
    db.Target().Exec(
        "CREATE CONSTRAINT TRIGGER refuse_commit AFTER UPDATE ON plm_file DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW WHEN (NEW.object_id = 2) EXECUTE FUNCTION refuse_commit()");
    EXPECT_EQ(InvokeStep("UpgradeVault"), KELCode::DatabaseError);
    bool uploaded = false;
    for (const auto& r : RequestsOf("PUT")) uploaded |= r.target.size() > 4 && r.target.substr(r.target.size() - 4) == ".dwg";
    EXPECT_TRUE(uploaded);
    for (const auto& r : RequestsOf("DELETE")) EXPECT_EQ(r.target.find("f2.lzma"), std::string::npos);
    EXPECT_TRUE(StoredFile("main", "disk1", "/data", "f2.lzma"));
    EXPECT_EQ(Value("SELECT file_name FROM plm_file WHERE object_id = 2"), "f2.lzma");
    EXPECT_EQ(Value("SELECT compressflag FROM u_file WHERE source_object_id = 2"), "1");
    EXPECT_EQ(Value("SELECT file_name FROM plm_file_h WHERE object_id = 2"), "f2.lzma");
    EXPECT_EQ(Value("SELECT compressflag FROM uh_file WHERE source_object_id = 2"), "1");

    db.Target().Exec("DROP TRIGGER refuse_commit ON plm_file");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeVault", &result), 200) << result;
    EXPECT_EQ(CurrentBytes(2), kDrawing);
    EXPECT_FALSE(StoredFile("main", "disk1", "/data", "f2.lzma"));
    EXPECT_EQ(Value("SELECT compressflag FROM u_file WHERE source_object_id = 2"), "0");
    EXPECT_EQ(Value("SELECT file_name FROM plm_file_h WHERE object_id = 2"),
              Value("SELECT file_name FROM plm_file WHERE object_id = 2"));
    EXPECT_EQ(TempFiles(), 0u);
}

// The mapping tables commit before the file classes are listed: a folder that
// cannot be listed ends the step with its record and leaves them filled.
TEST_F(VaultStrategyTest, AFileClassFolderThatCannotBeListedEndsTheStepAfterTheMapping)
{
    const std::filesystem::path folder = Version() / "vault/class";
    std::filesystem::remove_all(folder);
    LogCapture log;
    EXPECT_EQ(InvokeStep("UpgradeVault"), KELCode::FileError);
    EXPECT_TRUE(log.Has("CUpgradeVaultStrategy2024::Invoke",
                        "CFileHelper::GetFilesOfDir path:" + folder.string() + KELHrText(KELCode::FileError)));
    EXPECT_EQ(Value("SELECT count(*) FROM u_vault"), "1");
    EXPECT_EQ(Value("SELECT count(*) FROM u_vault_path"), "3");
    EXPECT_EQ(Value("SELECT count(*) FROM plm_file"), "0");
}

TEST(UpgradeVaultMgr2024, TemporaryFileNamesStayInsideTheirFolder)
{
    struct Case {
        const char* name;
        const char* local;  // "": refused
    };
    const Case cases[] = {
        {"drawing.dwg", "drawing.dwg"},
        {"notes", "notes"},
        {"a/b/c.txt", "c.txt"},
        {"C:\\vault\\old\\d.dwg", "d.dwg"},
        {"../../etc/passwd", "passwd"},
        {"..\\x.bin", "x.bin"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"dir/..", ""},
        {"dir/", ""},
        {"...", "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CUpgradeVaultMgr2024::LocalFileName(c.name), c.local);
    }
}

}  // namespace
