// The data migrator's class, file-class and link migrations on the mapping
// fixture's installation, called as the strategies of this and other plug-ins
// call them: the file class (which the vault step migrates), the element
// without rows, the middle table found empty, the link whose role classes
// have not run yet, and the failed copy.
#include "testsupport/MappingFixture.h"

#include "UpgradeDataMgr2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"

namespace {

using testsupport::CodeOf;
using testsupport::Rows;

class UpgradeDataMgr2024MigrationTest : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        MappingFixture::SetUp();
        InstallData();
        InitializeContexts(handler, state);
    }

    CHandlerContext handler;
    CMigrationState state;
    CUpgradeDataMgr2024 mgr{handler, state};
};

// Files a vault holds, each with one location (304 lies in both vaults: the
// lower vault id's), the type after the first dot of its name, and the vault
// columns reaching the new table through "middletable" items.
TEST_F(UpgradeDataMgr2024MigrationTest, FileClassRowsCarryTheirVaultLocationAndType)
{
    mgr.UpgradeFile(VersionFile("vault/class/fileobject.json"));
    EXPECT_EQ(Query("SELECT object_id, internal_name, file_name, vault, virtual_disk, path, file_type, compressflag "
                    "FROM plm_file_object ORDER BY 1"),
              (Rows{{"301", "file_object", "f301.bin", "main", "disk1", "/a", "final.pdf", "0"},
                    {"302", "file_object", "f302.bin", std::nullopt, std::nullopt, std::nullopt, "", "1"},
                    {"304", "file_object", "f304.bin", "main", "disk1", "/a", "dwg", "0"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id FROM u_fileobject ORDER BY 1"),
              (Rows{{"301", "1100"}, {"302", "1101"}, {"304", "1101"}}));
    EXPECT_EQ(Query("SELECT nextval('seq_id_file_object')"), (Rows{{"305"}}));
}

// The file-class middle table is created before the transaction: a failed
// copy leaves it, empty, and the next run fills it.
TEST_F(UpgradeDataMgr2024MigrationTest, AFailedFileClassCopyLeavesItsEmptyMiddleTableForTheNextRun)
{
    db.Target().Exec("ALTER TABLE plm_file_object RENAME TO plm_file_object_away");
    EXPECT_EQ(CodeOf([&] { mgr.UpgradeFile(VersionFile("vault/class/fileobject.json")); }), KELCode::DatabaseError);
    ASSERT_TRUE(Exists("u_fileobject"));
    EXPECT_EQ(Query("SELECT count(*) FROM u_fileobject"), (Rows{{"0"}}));

    db.Target().Exec("ALTER TABLE plm_file_object_away RENAME TO plm_file_object");
    mgr.UpgradeFile(VersionFile("vault/class/fileobject.json"));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_file_object"), (Rows{{"3"}}));
}

// A class without rows creates nothing; once it has rows it migrates, also
// into a middle table that exists but is empty.
TEST_F(UpgradeDataMgr2024MigrationTest, AClassIsMigratedOnceItHasRowsAndItsMiddleTableNone)
{
    db.Legacy().Exec("CREATE TABLE t_item_saved AS SELECT * FROM t_item; DELETE FROM t_item");
    mgr.UpgradeClass(VersionFile("basedata/class/item.json"));
    EXPECT_FALSE(Exists("u_item"));

    db.Legacy().Exec("INSERT INTO t_item SELECT * FROM t_item_saved");
    db.Target().Exec("CREATE TABLE u_item (source_object_id int PRIMARY KEY, source_class_id int, "
                     "internal_name varchar(56), object_id bigint)");
    mgr.UpgradeClass(VersionFile("basedata/class/item.json"));
    EXPECT_EQ(Query("SELECT source_object_id, internal_name, object_id FROM u_item ORDER BY 1"),
              (Rows{{"101", "item", "101"}, {"102", "item", "102"}}));
    EXPECT_EQ(Query("SELECT object_id, code FROM plm_item ORDER BY 1"), (Rows{{"101", "I-101"}, {"102", "I-102"}}));
}

// An element whose 2024 table holds no row is passed over with a record
// naming that table and the element, and nothing is made or written; once
// the table has rows, a later call migrates the element.
TEST_F(UpgradeDataMgr2024MigrationTest, AnEmptyElementIsPassedOverWithARecordAndMigratedOnceItHasRows)
{
    struct Case {
        const char* file;
        const char* table;  // the 2024 table, as the 2024 login has it
        const char* middleTable;
        const char* newTable;
        const char* function;
        const char* text;
    };
    const Case cases[] = {
        {"basedata/class/item.json", "t_item", "u_item", "plm_item", "CUpgradeDataMgr2024::UpgradeClass",
         "table T_ITEM is empty, skipped. fromClass:Item"},
        {"vault/class/fileobject.json", "t_fileobject", "u_fileobject", "plm_file_object",
         "CUpgradeDataMgr2024::UpgradeFile", "table T_FILEOBJECT is empty, skipped. fromClass:FileObject"},
        {"data/link/partdoclink.json", "t_partdoc", "u_partdoclink", "plm_part_doc", "CUpgradeDataMgr2024::UpgradeLink",
         "table T_PARTDOC is empty, skipped. fromLink:PartDocLink"},
    };
    // The link's role classes.
    mgr.UpgradeClass(VersionFile("data/class/part.json"));
    mgr.UpgradeClass(VersionFile("basedata/class/document.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string table = c.table;
        db.Legacy().Exec("CREATE TABLE " + table + "_away AS SELECT * FROM " + table + "; DELETE FROM " + table);
        const Rows before = Query(std::string("SELECT * FROM ") + c.newTable + " ORDER BY 1");
        const auto migrate = [&] {
            if (std::string(c.file).find("/link/") != std::string::npos)
                mgr.UpgradeLink(VersionFile(c.file));
            else if (std::string(c.file).rfind("vault/", 0) == 0)
                mgr.UpgradeFile(VersionFile(c.file));
            else
                mgr.UpgradeClass(VersionFile(c.file));
        };
        {
            testsupport::LogCapture log;
            migrate();
            const auto info = log.WithKey("infomsg");
            ASSERT_EQ(info.size(), 1u);
            EXPECT_EQ(info[0].function, c.function);
            EXPECT_EQ(info[0].text, c.text);
            EXPECT_EQ(info[0].level, KELLogLevel::Info);
        }
        EXPECT_FALSE(Exists(c.middleTable));
        EXPECT_EQ(Query(std::string("SELECT * FROM ") + c.newTable + " ORDER BY 1"), before);

        db.Legacy().Exec("INSERT INTO " + table + " SELECT * FROM " + table + "_away");
        migrate();
        EXPECT_NE(Query(std::string("SELECT count(*) FROM ") + c.middleTable), (Rows{{"0"}}));
        EXPECT_GT(Query(std::string("SELECT * FROM ") + c.newTable).size(), before.size());
    }
}

// A class's middle table is made and filled in the copy's transaction: a
// failed copy leaves none. The next run makes it with its key and index, and
// the run after that finds the class migrated, though a 2024 row was added.
TEST_F(UpgradeDataMgr2024MigrationTest, AFailedClassCopyLeavesNoMiddleTableAndTheNextRunMakesItWhole)
{
    const std::string item = VersionFile("basedata/class/item.json");
    db.Target().Exec("ALTER TABLE plm_item RENAME TO plm_item_away");
    EXPECT_EQ(CodeOf([&] { mgr.UpgradeClass(item); }), KELCode::DatabaseError);
    EXPECT_FALSE(Exists("u_item"));

    db.Target().Exec("ALTER TABLE plm_item_away RENAME TO plm_item");
    mgr.UpgradeClass(item);
    EXPECT_EQ(Query("SELECT object_id, code FROM plm_item ORDER BY 1"), (Rows{{"101", "I-101"}, {"102", "I-102"}}));
    EXPECT_EQ(Query("SELECT pg_get_constraintdef(k.oid) FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid "
                    "WHERE c.relname = 'u_item'"),
              (Rows{{"PRIMARY KEY (source_object_id)"}}));
    EXPECT_EQ(Query("SELECT pg_get_indexdef(i.indexrelid, 1, true) || ',' || pg_get_indexdef(i.indexrelid, 2, true) "
                    "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid WHERE c.relname = 'idx_u_item'"),
              (Rows{{"source_object_id,source_class_id"}}));

    db.Legacy().Exec("INSERT INTO t_item (obj_id, class_id) SELECT 103, class_id FROM t_item LIMIT 1");
    mgr.UpgradeClass(item);
    EXPECT_EQ(Query("SELECT count(*) FROM u_item"), (Rows{{"2"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_item"), (Rows{{"2"}}));
}

// A link whose role classes have no middle table yet is committed with an
// empty middle table, and so counts as not migrated: once the classes have
// run, the next run migrates it.
TEST_F(UpgradeDataMgr2024MigrationTest, ALinkRunBeforeItsRoleClassesIsMigratedByALaterRun)
{
    mgr.UpgradeLink(VersionFile("data/link/partdoclink.json"));
    ASSERT_TRUE(Exists("u_partdoclink"));
    EXPECT_EQ(Query("SELECT count(*) FROM u_partdoclink"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_part_doc"), (Rows{{"0"}}));

    // Only Part has run: its links to documents still lack their role B.
    mgr.UpgradeClass(VersionFile("data/class/part.json"));
    mgr.UpgradeLink(VersionFile("data/link/partdoclink.json"));
    EXPECT_EQ(Query("SELECT count(*) FROM u_partdoclink"), (Rows{{"0"}}));

    mgr.UpgradeClass(VersionFile("basedata/class/document.json"));
    mgr.UpgradeLink(VersionFile("data/link/partdoclink.json"));
    EXPECT_EQ(Query("SELECT object_id, rolea_object_id, roleb_object_id FROM plm_part_doc ORDER BY 1"),
              (Rows{{"21", "1", "201"}, {"22", "4", "202"}, {"600", "2", "203"}}));
}

// Preparation errors come before the transaction: nothing is created.
TEST_F(UpgradeDataMgr2024MigrationTest, AnElementThatCannotBePreparedWritesNothing)
{
    struct Case {
        const char* label;
        std::string file;
        std::string content;
        const char* middleTable;
        int32_t code;
    };
    const Case cases[] = {
        {"a link whose zero-role-A class the 2024 model lacks", "data/link/bom.json",
         R"({"from_link": "BOMLink", "to_link": "bom", "properties": [],
             "zero_roleaid_class_mapping": [{"from_class": "NoSuchClass", "to_class": "part"}]})",
         "u_bomlink", static_cast<int32_t>(0xA4C00050)},
        {"a file class whose target property the new class lacks", "vault/class/fileobject.json",
         R"({"from_class": "FileObject", "to_class": "file_object", "properties": [
             {"to_property": "no_such", "conversion_method": "fixed_value", "fixed_value": "1"}]})",
         "u_fileobject", CoreMoverCode::PropertyNotExist},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::WriteFile(Version() / c.file, c.content);
        const std::string path = VersionFile(c.file);
        EXPECT_EQ(CodeOf([&] {
                      if (c.file.find("/link/") != std::string::npos)
                          mgr.UpgradeLink(path);
                      else
                          mgr.UpgradeFile(path);
                  }),
                  c.code);
        EXPECT_FALSE(Exists(c.middleTable));
    }
}

}  // namespace
