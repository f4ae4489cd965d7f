/*
 * Converts the XML definition named by one template or template-instance record into a template
 * element tree. The public Transfer checks the record's folder and file names, confirms the file
 * exists and that the class id is one of the two supported kinds, loads the XML, and hands the
 * reader to the second Transfer. That second Transfer builds the tree, registers the root in the
 * extend data and runs the coupling pass. Every failure comes back as a logged failed status
 * instead of an exception, so a caller working through many records loses only the record that
 * failed.
 */
#include "WfTemplateFileTransfer.h"

#include "Entity2024.h"
#include "MigrationState.h"
#include "WfMetaFailure.h"
#include "WfMetaTemplate.h"
#include "WfMetaTemplateExtendData.h"
#include "WfTemplateFile.h"
#include "kel/log.h"
#include "kel/os.h"
#include "kel/xml.h"

#include <filesystem>

namespace {
const char* const kTransferFunction = "CWfTemplateFileTransfer::Transfer";

// The names come from 2024 rows: a path that is absolute, holds a NUL or
// climbs above the folder would open a file outside the upload.
bool StaysInsideFolder(const std::string& folderName, const std::string& fileName)
{
    // Each name is first tested on its own. An absolute second part would replace the folder when
    // the paths are joined, and a name holding a NUL is refused before the joined path is
    // examined.
    for (const std::string* name : {&folderName, &fileName}) {
        if (name->find('\0') != std::string::npos || std::filesystem::path(*name).is_absolute()) return false;
    }
    // lexically_normal folds ".." steps without touching the disk. For example "a/../../x" becomes
    // "../x" and is refused by the first-component test, while "a/../x" becomes "x" and passes.
    const std::filesystem::path relative =
        std::filesystem::path(folderName + "/" + fileName).lexically_normal();
    // Only a path whose first component is ".." is refused; the empty test keeps begin() from
    // being dereferenced on an empty path.
    return relative.empty() || *relative.begin() != "..";
}

// Logs the detailed text under the Transfer name with the code, and returns a failed status with
// the same code and the shorter message that callers put in their failure list.
CKELStatus LoggedFailure(const std::string& logText, int32_t code, std::string message)
{
    KEL_LOG_ERROR(kTransferFunction, logText, code);
    return CKELStatus(false, code, std::move(message));
}
}  // namespace

CWfTemplateFileTransfer::CWfTemplateFileTransfer(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CWfTemplateFileTransfer::~CWfTemplateFileTransfer() = default;

std::string CWfTemplateFileTransfer::GetWorkflowFolder() const
{
    return GetMigrationState().GetVersionUpgradeCfgPath() + "/client/workflow_template/workflow";
}

CKELStatus CWfTemplateFileTransfer::Transfer(const std::shared_ptr<CEntity2024>& record,
                                             const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                             std::shared_ptr<CWfMetaTemplate>& templateElement)
{
    // The names are checked before anything touches the disk, so a name leading outside the folder
    // fails without a file-existence probe.
    const std::string folderName = record->GetStringValue("folder_name");
    const std::string fileName = record->GetStringValue("file_name");
    if (!StaysInsideFolder(folderName, fileName)) {
        return LoggedFailure("file path leads out of the workflow folder, folder is " + folderName + ", file is " +
                                 fileName,
                             FlowDefCode::TemplateFileNotExist, "template file path leads out of the workflow folder");
    }
    const std::string path = GetWorkflowFolder() + "/" + folderName + "/" + fileName;
    // A missing file reports the same code as a name that leads outside the folder.
    if (!CFilePathHelper::FilePathExists(path))
        return LoggedFailure("file not exist, path is " + path, FlowDefCode::TemplateFileNotExist,
                             "template file not exist");

    // The class id later decides the isInstance flag; any other class fails with the generic
    // failure status, whose code is the one logged.
    const uint32_t classId = record->GetClassID();
    if (classId != FlowDefClassId::Template && classId != FlowDefClassId::TemplateInstance) {
        KEL_LOG_ERROR(kTransferFunction, "entity type is not support, class id is " + std::to_string(classId),
                      CKELStatus::Fail().GetErrorCode());
        return CKELStatus::Fail();
    }

    CXmlReader reader;
    try {
        // LoadFile throws CKELException for a file it cannot read or parse; the reader's own code
        // and description are returned.
        reader.LoadFile(path);
    } catch (const CKELException& e) {
        // A broken file costs only its own record.
        return LoggedFailure("load file failed,path is " + path + " err=" + e.GetDescription(), e.GetCode(),
                             e.GetDescription());
    }
    const CKELStatus status =
        Transfer(reader, extendData, templateElement, classId == FlowDefClassId::TemplateInstance);
    // The inner Transfer catches every exception, so after a successful load Close is always
    // reached.
    reader.Close();
    if (status.Failed()) KEL_LOG_ERROR(kTransferFunction, "Transfer failed,path is " + path, status.GetErrorCode());
    return status;
}

CKELStatus CWfTemplateFileTransfer::Transfer(CXmlReader& reader,
                                             const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                             std::shared_ptr<CWfMetaTemplate>& templateElement, bool isInstance)
{
    try {
        CXmlNode root;
        reader.GetRootNode(root);
        // A null element is created here and, when extend data is given, handed to it; the
        // caller's pointer then owns it. An element that is already set is reused as it is.
        if (!templateElement) {
            templateElement = std::make_shared<CWfMetaTemplate>();
            if (extendData) extendData->SetTemplate(templateElement);
        }
        // The order is fixed: build the tree from the root node, register the root element, then
        // fill the coupling data over what was registered.
        templateElement->CreateFromXmlNode(nullptr, extendData, root, isInstance);
        extendData->AddElement(templateElement);
        extendData->FillAllCouplingData();
        return CKELStatus::OK();
    } catch (const CKELException& e) {
        return LoggedFailure("throw a CKELException err=" + e.GetDescription() + " solution=" + e.GetSolution(),
                             e.GetCode(), e.GetDescription());
    } catch (...) {
        // Any exception that is not a CKELException becomes ConversionFailure, so no exception
        // leaves this method.
        const int32_t code = FlowDefCode::ConversionFailure;
        return LoggedFailure("throw an unknown exception!", code, "throw an unknown exception!");
    }
}
