#pragma once
// The process runner of the database tools: the setup kit's runner, one implementation.
#include "deploy_tools/pkg/setupkit/executor/Executor.h"

namespace command_executor {

using setupkit::executor::ExecCommand;
using setupkit::executor::ProcessOptions;

}  // namespace command_executor
