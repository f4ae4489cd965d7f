#pragma once
// The current data of the document migration, one mapping file of the
// version's "document/class" folder at a time: the rows of a 2024 document,
// revision or iteration class copied into the new class, and the file-type
// and redline-name updates of the new class's files.
//
// Typical use, for every file of the folder:
//   CUpgradeDocumentDataMgr2024 mgr(handlerContext, migrationState);
//   mgr.UpgradeDocumentRevItr(file);
//
// Which rows a class gets follows the new class's concept: "is_revision" a
// row per document-to-revision link, "is_iteration" a row per pair of links
// down to an iteration, otherwise a row per document; the values the new
// rows need from the 2024 links (current revision's number, latest and valid
// flags, master, release data, lifecycle state, ...) are columns of the
// class's middle table that the mapping file's "middletable" items read.
//
// A class is one transaction: the middle table "U_" + "from_class", the
// rows, the creator and modifier ids (a manageable class) and the id
// sequence. A class whose middle table holds rows is left as it is; the two
// updates run again on every call. Failures are CKELException; nothing of the
// failing file is kept.
#include "UpgradeDataMgr2024.h"

class CUpgradeDocumentDataMgr2024 : public CUpgradeDataMgr2024 {
public:
    CUpgradeDocumentDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeDocumentDataMgr2024(const CUpgradeDocumentDataMgr2024& other);
    ~CUpgradeDocumentDataMgr2024() override;

    // The current rows of the mapping file's class.
    void UpgradeDocumentRevItr(const std::string& configFile);
    // The file type of the files under an iteration class's rows.
    void UpgradeFileProperty(const std::string& configFile);
    // The redline files under a documentation class's rows.
    void UpgradeRedlineFileProperty(const std::string& configFile);
};
