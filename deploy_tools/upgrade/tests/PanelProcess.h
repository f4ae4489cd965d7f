#pragma once
// The built upgradepanel as the end-to-end tests run it: copied into a
// workspace's bin/ folder and started as a child process.
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace paneltest {

// Copies the built program into <workspace>/bin.
inline std::string InstallProgram(const std::filesystem::path& workspace)
{
    namespace fs = std::filesystem;
    fs::create_directories(workspace / "bin");
    fs::path target = workspace / "bin" / "upgradepanel";
    fs::copy_file(UPGRADEPANEL_PATH, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return target.string();
}

inline std::vector<std::string> ListTree(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// The port of the first printed address.
inline int PrintedPort(const std::string& out)
{
    std::smatch m;
    std::regex url(R"(http://[0-9.]+:([0-9]+)/upgrade)");
    if (!std::regex_search(out, m, url)) return -1;
    return std::stoi(m[1].str());
}

class RunningPanel {
public:
    RunningPanel(const std::string& program, std::vector<std::string> args, const std::map<std::string, std::string>& env = {})
    {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        proc = std::make_unique<testsupport::ChildProcess>(argv, logs.Str(), env);
    }
    // Waits for the printed addresses and for the port to answer.
    int WaitServing()
    {
        if (!proc->WaitForOutput(" \033[0m\n\n\n", 20000)) return -1;
        int port = PrintedPort(proc->Stdout());
        if (port <= 0 || !testsupport::WaitForPort(port, 20000)) return -1;
        return port;
    }
    testsupport::TempDir logs{"panellog"};
    std::unique_ptr<testsupport::ChildProcess> proc;
};

}  // namespace paneltest
