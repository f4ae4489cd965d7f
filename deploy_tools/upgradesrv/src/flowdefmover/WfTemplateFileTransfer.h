#pragma once
// Converts one old workflow template (class 2463) or template instance (class
// 2464) from its XML definition into the element tree: the file named by the
// record's "folder_name" and "file_name" below the uploaded templates'
// "workflow/" folder of the version folder is loaded, the template element
// converts it and registers every element in the extend data, and the second
// pass runs.
//
// Typical use (one record of the run):
//     CWfTemplateFileTransfer transfer(handlerContext, migrationState);
//     CKELStatus status = transfer.Transfer(record, extendData, templateElement);
//     if (status.Failed()) ... status.GetErrorMessage() goes into the failure list
//
// Nothing of a conversion is thrown: every failure is a failed status, logged
// ("errormsg", 40000). A file that is missing, or whose names are absolute or
// lead out of "workflow/" (nothing outside is opened), fails with 0xA4C00048;
// a class id of neither kind with the generic failure status; a file that is
// not well-formed XML with the reader's code and text; a CKELException of the
// conversion with its code and text; any other exception with 0xA4C00000
// "throw an unknown exception!". A failed conversion leaves a partial tree
// that the caller discards.
#include <memory>
#include <string>

#include "SupportUpgradeHandler.h"
#include "kel/exception.h"

class CEntity2024;
class CWfMetaTemplate;
class CWfMetaTemplateExtendData;
class CXmlReader;

class CWfTemplateFileTransfer : public CSupportUpgradeHandler {
public:
    CWfTemplateFileTransfer(CHandlerContext& handlerContext, CMigrationState& migrationState);
    ~CWfTemplateFileTransfer() override;

    // The extend data already knows the template element, the record, the
    // script mapping, the middle tables and the classification.
    CKELStatus Transfer(const std::shared_ptr<CEntity2024>& record,
                        const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                        std::shared_ptr<CWfMetaTemplate>& templateElement);
    // The conversion of a loaded definition, under the guard. An empty
    // template element is created here, handed to the extend data and stored
    // in the caller's pointer.
    CKELStatus Transfer(CXmlReader& reader, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                        std::shared_ptr<CWfMetaTemplate>& templateElement, bool isInstance);

    // The version folder + "/client/workflow_template/workflow".
    std::string GetWorkflowFolder() const;
};
