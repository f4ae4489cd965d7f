/*
 * Restores vault files the 2024 system kept compressed. For the base file class and each subclass,
 * it reads the class's vault mapping file and selects the current and history rows whose
 * middle-table row has CompressFlag 1 or 2. Each such file is downloaded, decompressed and
 * uploaded, and the rows that named the old copy are rewritten. RestoreFile owns the download,
 * decompression, upload and cleanup; the two ByJsonObj methods hand it the row rewrite it runs
 * inside its transaction. Failures are counted, not thrown, and UpgradeCompressFiles fails once at
 * the end if any file was not restored.
 */
#include "UpgradeVaultMgr2024.h"

#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "Lz4Helper.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"
#include "densepack/LzmaHelper.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/sqlidentifier.h"
#include "kel/vault.h"

namespace {

const char* const kCurrentFunction = "CUpgradeVaultMgr2024::UpgradeCompressFileByJsonObj";
const char* const kHistoryFunction = "CUpgradeVaultMgr2024::UpgradeCompressHFileByJsonObj";

// The columns both selections read; the table and middle table follow.
const char* const kSelectedColumns =
    " t.internal_name AS internal_name,t.object_id as object_id,t.vault as vault,t.path as path, t.virtual_disk as "
    "virtual_disk,t.file_size as file_size,t.crc as crc,t.encryption_algorithm as encryption_algorithm,t.file_type as "
    "file_type,t.file_name as file_name, t.name as name,u.source_object_id as source_object_id,u.source_class_id as "
    "source_class_id,u.compressflag as compressflag from ";

// Binds the parameters in list order to the ? marks, so the list must follow the statement's
// order; the names only label them. DBVT_I4 values are bound as int32, DBVT_I8 as int64, anything
// else as text.
void Execute(CDatabaseWrapper& db, const std::string& sql,
             std::initializer_list<std::pair<const char*, DBVariantValue>> parameters)
{
    db.InitializeSQL(sql);
    for (const auto& [name, value] : parameters) {
        if (value.vt == DBVT_I4)
            db.AddParameter(name, static_cast<int32_t>(value.intVal));
        else if (value.vt == DBVT_I8)
            db.AddParameter(name, value.intVal);
        else
            db.AddParameter(name, value.strVal);
    }
    db.ExecuteSQL();
}

// Shorthand that wraps one record field as a bind value.
DBVariantValue Text(const CEntity& record, const char* key) { return DBVariantValue(record.GetStringValue(key)); }
DBVariantValue Int32(const CEntity& record, const char* key) { return DBVariantValue(record.GetInt32Value(key)); }

// The history rows that named the old stored file now name the new one: by
// the old location, since other snapshots of the object may keep files of
// their own.
void RewriteHistoryRows(CDatabaseWrapper& db, const CEntity& record, const CEntity& old, const std::string& hTable,
                        const std::string& hMiddleTable)
{
    // COMPRESSFLAG 0 marks the snapshot's file as restored, so a later run's selection of flags 1
    // or 2 skips it.
    Execute(db,
            "UPDATE " + hMiddleTable +
                " SET COMPRESSFLAG = 0 WHERE source_class_id = ? and source_object_id = ?  and vault = ? and "
                "virtual_disk = ? and path = ? and file_name = ?",
            {{"source_class_id", Int32(record, "source_class_id")},
             {"source_object_id", Int32(record, "source_object_id")},
             {"old_vault", Text(old, "vault")},
             {"old_virtual_disk", Text(old, "virtual_disk")},
             {"old_path", Text(old, "path")},
             {"old_file_name", Text(old, "file_name")}});
    // Each history row that still names the old copy gets the new location and encryption.
    // Matching on object_id plus the old vault, disk, path and file name leaves rows of other
    // stored files alone.
    Execute(db,
            "UPDATE " + hTable +
                " SET encryption_algorithm = ?,file_name = ?,path = ? ,virtual_disk = ?   WHERE object_id = ? and "
                "vault = ? and virtual_disk = ? and path = ? and file_name = ?",
            {{"encryption_algorithm", Text(record, "encryption_algorithm")},
             {"file_name", Text(record, "file_name")},
             {"path", Text(record, "path")},
             {"virtual_disk", Text(record, "virtual_disk")},
             {"object_id", DBVariantValue(record.GetObjectId())},
             {"old_vault", Text(old, "vault")},
             {"old_virtual_disk", Text(old, "virtual_disk")},
             {"old_path", Text(old, "path")},
             {"old_file_name", Text(old, "file_name")}});
}

// Logs one unrestored file with its class, object id and name under VaultFileNotRestored; the
// caller counts it.
void LogUnrestored(const char* function, const std::string& reason, const CEntity& record)
{
    KEL_LOG_ERROR(function,
                  reason + " class:" + record.GetInternalName() + " object_id:" + record.GetObjectIdString() +
                      " name:" + record.GetStringValue("name"),
                  CoreMoverCode::VaultFileNotRestored);
}

}  // namespace

CUpgradeVaultMgr2024::CUpgradeVaultMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CUpgradeVaultMgr2024::CUpgradeVaultMgr2024(const CUpgradeVaultMgr2024& other) = default;

CUpgradeVaultMgr2024::~CUpgradeVaultMgr2024() = default;

// The class "file" itself comes first, then its subclasses as the 2024 model lists them. Every
// class is tried even after failures, and only then is the total reported once through FailLogged.
void CUpgradeVaultMgr2024::UpgradeCompressFiles()
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    std::vector<std::string> classes = meta->GetSubClasses("file");
    classes.insert(classes.begin(), "file");
    int failed = 0;
    for (const std::string& fileClass : classes) failed += UpgradeCompressFilesByFileClass(fileClass);
    if (failed == 0) return;
    FailLogged("CUpgradeVaultMgr2024::UpgradeCompressFiles",
               "compressed vault files not restored:" + std::to_string(failed), CoreMoverCode::VaultFileNotRestored);
}

// Returns the number of files of the class that could not be restored; a class with no mapping
// name or no vault config file yields 0.
int CUpgradeVaultMgr2024::UpgradeCompressFilesByFileClass(const std::string& fileClass)
{
    // The class name comes from the uploaded 2024 metadata.
    const std::string fileName = CUpgradeDataMgr2024::MappingFileName(fileClass);
    if (fileName.empty()) return 0;
    const std::string configFile = GetMigrationState().GetVersionUpgradeCfgPath() + "/vault/class/" + fileName;
    if (!CFilePathHelper::FilePathExists(configFile)) return 0;
    CJsonObject config;
    config.CreateFromFile(configFile);
    // from_class names the 2024 class, whose middle tables carry the flags; to_class names the new
    // class, whose tables hold the rows.
    const std::string fromClass = config.GetStringValue("from_class");
    const auto toClass = CNewMetaDictionary::Get()->QueryClass(config.GetStringValue("to_class"));
    const std::string table = CSqlIdentifier::Check(toClass->GetTableName());
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    const std::string middleTable = CSqlIdentifier::Check(CUpgradeDatabase2024::GetMiddleTableName(fromClass));
    const std::string hMiddleTable = CSqlIdentifier::Check(CUpgradeDatabase2024::GetMiddleHTableName(fromClass));
    const auto connection = GetHandlerContext().GetDatabaseConnection();
    // Without history rows the history migration made no history middle
    // table, and no history row can name a file.
    const bool withHistory = layer->ExistTable(connection, hMiddleTable);
    // Left empty when there is no history; no history statement is built in that case.
    const std::string hTable = withHistory ? CSqlIdentifier::Check(toClass->GetHistoryTableName()) : std::string();

    int failed = 0;
    // Without a middle table the class's current rows were never migrated, so only history is
    // looked at.
    if (layer->ExistTable(connection, middleTable)) {
        FileList files;
        // Joined on object_id and internal_name; only rows flagged 1 or 2 are picked up, so
        // restored ones (flag 0) are not fetched again.
        QueryCompressedJsonFiles(std::string("select") + kSelectedColumns + table + " t inner join " + middleTable +
                                     " u on t.object_id = u.object_id and t.internal_name = u.internal_name and "
                                     "u.CompressFlag in(1, 2)",
                                 files);
        for (const auto& file : files)
            if (!UpgradeCompressFileByJsonObj(file, table, hTable, middleTable, hMiddleTable, withHistory)) ++failed;
    }
    if (withHistory) {
        FileList files;
        // Each history row with the middle-table row of its own snapshot: the
        // flag and the location belong to that snapshot's file.
        QueryCompressedJsonFiles(std::string("select distinct") + kSelectedColumns + hTable + " t inner join " +
                                     hMiddleTable +
                                     " u on t.object_id = u.object_id and t.internal_name = u.internal_name and "
                                     "t.snapshot_object_id = u.snapshot_object_id and u.CompressFlag in(1, 2)",
                                 files);
        for (const auto& file : files)
            if (!UpgradeCompressHFileByJsonObj(file, hTable, hMiddleTable)) ++failed;
    }
    return failed;
}

// Reads every row into its own entity first; files are restored only after the recordset has been
// read through.
void CUpgradeVaultMgr2024::QueryCompressedJsonFiles(const std::string& sql, FileList& files)
{
    CDatabaseWrapper db(GetHandlerContext().GetDatabaseConnection());
    db.InitializeSQL(sql);
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        auto file = std::make_shared<CEntity>();
        file->SetInternalName(rs.GetStringField("internal_name"));
        file->SetObjectId(rs.GetInt64Field("object_id"));
        for (const char* key : {"file_name", "vault", "path", "virtual_disk", "file_type"})
            file->SetStringValue(key, rs.GetStringField(key));
        // Sizes past 2 GiB and checksums above the signed range are kept whole.
        file->SetInt64Value("file_size", rs.GetInt64Field("file_size"));
        file->SetInt64Value("crc", rs.GetInt64Field("crc"));
        file->SetStringValue("encryption_algorithm", rs.GetStringField("encryption_algorithm"));
        file->SetStringValue("name", rs.GetStringField("name"));
        for (const char* key : {"compressflag", "source_class_id", "source_object_id"})
            file->SetInt32Value(key, rs.GetInt32Field(key));
        files.push_back(std::move(file));
    }
}

// For a current row, clears the flag of its middle-table row and points the current row at the
// uploaded file. With history, it also moves the history rows that named the old copy.
bool CUpgradeVaultMgr2024::UpgradeCompressFileByJsonObj(const std::shared_ptr<CEntity>& file, std::string table,
                                                        std::string hTable, const std::string& middleTable,
                                                        const std::string& hMiddleTable, bool withHistory)
{
    return RestoreFile(file, kCurrentFunction, [&](const CEntity& old) {
        const CEntity& record = *file;
        CDatabaseWrapper db(GetHandlerContext().GetDatabaseConnection());
        // The flag is cleared by source class and object, that is, for the 2024 object this row
        // came from.
        Execute(db, "UPDATE " + middleTable + " SET COMPRESSFLAG = 0 WHERE source_class_id = ? and source_object_id = ?",
                {{"source_class_id", Int32(record, "source_class_id")},
                 {"source_object_id", Int32(record, "source_object_id")}});
        Execute(db,
                "UPDATE " + table +
                    " SET encryption_algorithm = ?,file_name = ?,path = ? ,virtual_disk = ?  WHERE object_id = ?",
                {{"encryption_algorithm", Text(record, "encryption_algorithm")},
                 {"file_name", Text(record, "file_name")},
                 {"path", Text(record, "path")},
                 {"virtual_disk", Text(record, "virtual_disk")},
                 {"object_id", DBVariantValue(record.GetObjectId())}});
        if (withHistory) RewriteHistoryRows(db, record, old, hTable, hMiddleTable);
    });
}

// For a history row alone: only the history rows naming the old copy are rewritten.
bool CUpgradeVaultMgr2024::UpgradeCompressHFileByJsonObj(const std::shared_ptr<CEntity>& file, std::string hTable,
                                                         const std::string& hMiddleTable)
{
    return RestoreFile(file, kHistoryFunction, [&](const CEntity& old) {
        CDatabaseWrapper db(GetHandlerContext().GetDatabaseConnection());
        RewriteHistoryRows(db, *file, old, hTable, hMiddleTable);
    });
}

bool CUpgradeVaultMgr2024::RestoreFile(const std::shared_ptr<CEntity>& file, const char* function,
                                       const std::function<void(const CEntity& old)>& rewrite)
{
    // The copy, taken before the upload, keeps the old vault location. The record itself goes to
    // the upload, and the rewrite reads the new values from it and the old ones from this copy.
    const std::shared_ptr<CEntity> old = CopyJsonObject<CEntity>(*file);
    const std::string vault = file->GetStringValue("vault");
    const std::string localName = LocalFileName(file->GetStringValue("name"));
    // A name whose last part is empty, . or .. cannot serve as a temporary file name, so the file
    // is counted as not restored.
    if (localName.empty()) {
        LogUnrestored(function, "vault file name names no file.", *file);
        return false;
    }
    const std::string temp = GetMigrationState().GetVersionUpgradeCfgPath() + "/temp";
    // Temporary files go in the version folder's temp directory.
    CFileHelper::CreateFolder(temp, true);
    std::string stem, extension;
    CFilePathHelper::SplitFileName(localName, stem, extension);
    const std::string fetched = temp + "/" + localName;
    // The decompressed copy gets "dec." after the stem: stem drawing and extension dwg give
    // drawingdec.dwg, beside drawing.dwg.
    const std::string restored = temp + "/" + stem + "dec." + extension;
    // A file a failed run left behind.
    if (CFilePathHelper::FilePathExists(fetched)) CFileHelper::Delete(fetched);

    CCslVaultHelper vaultHelper(GetHandlerContext());
    vaultHelper.DownloadFileFromVault(*file, fetched);
    // The flag from the middle table picks the decompressor. A failure removes both temporary
    // files and leaves the rows and the vault as they were.
    if (!DecompressFile(fetched, restored, file->GetInt32Value("compressflag"))) {
        LogUnrestored(function, "compressed vault file not restored.", *file);
        CFileHelper::Delete(fetched);
        CFileHelper::Delete(restored);
        return false;
    }
    {
        // Upload and row rewrite commit together; a throw before the commit leaves the rows naming
        // the compressed copy.
        CTransaction transaction(GetHandlerContext().GetTransaction());
        CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", function);
        vaultHelper.UploadFileToVault(restored, *file);
        rewrite(*old);
        CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", function);
    }
    // Only once no committed row names it: a unit that fails keeps its rows
    // on the compressed file, which must then still be there.
    vaultHelper.DeleteVaultFiles(vault, {old});
    // Temporary files are removed here on success; a throw leaves them, and the next run deletes
    // the fetched one before downloading again.
    CFileHelper::Delete(fetched);
    CFileHelper::Delete(restored);
    return true;
}

// Flag 1 selects LZMA and flag 2 selects LZ4; any other flag counts as a failure.
bool CUpgradeVaultMgr2024::DecompressFile(const std::string& source, const std::string& target, int32_t flag)
{
    if (flag == 1) return CLzmaHelper::UnCompressFile(source, target);
    if (flag == 2) return CLz4Helper::UnCompressFile(source, target);
    return false;
}

// Keeps the part after the last / or \: vault/a/part.dwg gives part.dwg, while a/ gives an empty
// string, as do . and ..
std::string CUpgradeVaultMgr2024::LocalFileName(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return std::string();
    return last;
}
