#pragma once
// The files of a folder of the uploaded 2024 configuration in the handler
// context's language:
//   <version>/client/<part>/Cfg/<language>/GlobalCfg/<folder>/*
// where <part> is "client_config" or "server_config"; full paths in name
// order. A folder that cannot be listed is logged under `function`
// ("CFileHelper::GetFilesOfDir path:" + the folder) and thrown with the
// listing's status code.
#include <string>
#include <vector>

class CHandlerContext;
class CMigrationState;

std::vector<std::string> UploadedConfigFiles(CHandlerContext& handlerContext, CMigrationState& migrationState,
                                             const std::string& part, const std::string& folder, const char* function);
