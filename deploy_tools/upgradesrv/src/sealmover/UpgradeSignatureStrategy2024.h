#pragma once
// Migrates the signature area of the version folder, each mapping file's
// current data and then its history: the fixed files
// "signature/class/signaturelocationcfg.json" (no history),
// "signature/class/signature.json" and "signature/link/DocumentSignature.json"
// first, whose rows are bound to workflow-template activities and document
// revisions, then every other file of "signature/class" and then of
// "signature/link" through the data and history migrators. The fixed names
// are left out of those loops in any letter case and with any extension.
//
// Both folders are listed before any data is touched; one that cannot be
// listed ends the step with the "errormsg" record
// "CFileHelper::GetFilesOfDir path:" + folder. Each file commits on its own;
// a failing file ends the step and keeps nothing of its own. Run after the
// workflow-template and document steps, and again at will.
#include "UpgradeStrategy.h"

class CUpgradeSignatureStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeSignatureStrategy2024() = default;
    CUpgradeSignatureStrategy2024(const CUpgradeSignatureStrategy2024& other) = default;
    CUpgradeSignatureStrategy2024& operator=(const CUpgradeSignatureStrategy2024& other) = default;
    ~CUpgradeSignatureStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
