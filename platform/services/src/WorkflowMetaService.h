#pragma once
// The workflow-metadata service: registrations of workflow templates under an
// organisation unit, role or person, or under a metadata class.
#include "Exchange.h"

#include <filesystem>
#include <mutex>

namespace platformservices {

class WorkflowMetaService {
public:
    explicit WorkflowMetaService(std::filesystem::path folder);
    // segments[0..1] are "api", "workflow_meta".
    Answer Handle(const Exchange& exchange);

private:
    Answer Registrations(const Exchange& exchange, const std::filesystem::path& file);

    std::filesystem::path m_folder;
    std::mutex m_mutex;
};

}  // namespace platformservices
