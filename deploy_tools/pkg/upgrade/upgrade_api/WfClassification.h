#pragma once
// The workflow-template classification routes: the classifications the new
// platform offers with their allowed use types (released metadata and
// configuration of the configuration database), the old templates as the
// strategy step "QueryWorkflowTemplate" lists them, and the saving of the
// administrator's choices in the version's classification file
// client/workflow_template/wftemplate_classification.json.
#include "pkg/errors/Error.h"

#include <memory>
#include <string>
#include <vector>

namespace config {
struct ConfigItem;
}
namespace meta {
class ElementRecorder;
}
namespace rdb {
class Conner;
class DB;
}  // namespace rdb
namespace web {
class Context;
}

namespace upgrade_api {

using errorhandler::Error;
using errorhandler::Result;

inline constexpr const char* kClassificationLookup = "workflow_meta_template_classification_lookup";

// The released record of the element (of the highest owner type); none:
// the not-found error of meta; more than one: an error wrapping meta's
// data-corruption error.
Result<std::shared_ptr<meta::ElementRecorder>> queryEnableElement(rdb::Conner& executor, const std::string& type,
                                                                  const std::string& internalName);
// The released records of the names (none asked: none, without a query); with
// reduce, one per name: the lowest owner type, the later of equal ones.
Result<std::vector<std::shared_ptr<meta::ElementRecorder>>> queryEnableElements(
    rdb::Conner& executor, const std::string& type, const std::vector<std::string>& internalNames, bool reduce);
// The released configuration item of the path (lower-cased) that applies with
// no owner; none: KELError {0xa4c00025, "Config is invalid path is" + parts, 1}.
Result<config::ConfigItem> queryReleaseConfig(rdb::DB& db, const std::string& topLevelCatalog,
                                              const std::string& secondLevelCatalog,
                                              const std::string& thirdLevelCatalog, const std::string& configDirectory,
                                              const std::string& configName);

// POST /api/upgrade/func/query_workflow_template_classification.
void QueryWorkflowTemplateClassification(web::Context& c);
// POST /api/upgrade/func/query_original_workflow_template.
void QueryOriginalWorkflowTemplate(web::Context& c);
// POST /api/upgrade/func/save_workflow_template_info.
void SaveWorkflowTemplateInfo(web::Context& c);

}  // namespace upgrade_api
