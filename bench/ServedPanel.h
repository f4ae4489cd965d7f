/*
 * Members are built in declaration order, so etcd runs and the temporary workspace and port exist
 * before the constructor body does its work. The body copies the fixture workspace and the panel
 * binary, writes etcd.json with the encrypted password, seeds the version key and launches the
 * panel. Any throw aborts construction, and the members already built are destroyed in reverse
 * order, the panel first.
 */
#pragma once
// The built upgradepanel served for a benchmark: a copy of the test workspace
// whose etcd.json names a private etcd (authentication on) with its user, the
// current version "V2.0" recorded there, and the panel started on a free port.
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"

#include "testsupport/EtcdServer.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// Key the constructor writes "V2.0" to, and the key other benchmarks read back.
inline const char* const kVersionKey = "/vorn/plm/upgrade/version";

struct ServedPanel {
    testsupport::EtcdServer etcd;
    testsupport::TempDir ws{"panelbench"};
    std::unique_ptr<testsupport::ChildProcess> panel;
    int port = testsupport::FreePort();

    ServedPanel()
    {
        namespace fs = std::filesystem;
        using nlohmann::json;
        testsupport::CopyTree(fs::path(UPGRADE_FIXTURES_DIR) / "panel/workspace", ws.Path());
        fs::permissions(ws / "install/setup_info/keys.json", fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(ws / "bin");
        fs::copy_file(fs::path(UPGRADE_BIN_DIR) / "upgradepanel", ws / "bin/upgradepanel");
        // Set before Encrypt below, which runs in this process and not in the panel.
        setupkit::filesystem::SetCurrentDirectoryOverride((ws / "bin").string());
        auto stored = setupkit::encrypt::Encrypt(etcd.Password());
        if (!stored.Ok()) throw std::runtime_error("cannot encrypt the etcd password: " + stored.err.Text());
        json settings = {{"schema", "http"},
                         {"default_hosts", json::array()},
                         {"installed_hosts", {etcd.HostPort()}},
                         {"user", etcd.User()},
                         {"password", stored.value}};
        testsupport::WriteFile(ws / "install/setup_info/etcd.json", settings.dump());
        etcd.Put(kVersionKey, "V2.0");

        // Started in the workspace root with the port chosen at member initialisation.
        panel = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{(ws / "bin/upgradepanel").string(), "-s", "-p", std::to_string(port)}, ws.Str());
        // A panel that never listens on the port makes the constructor throw.
        if (!testsupport::WaitForPort(port, 20000)) throw std::runtime_error("the panel does not serve");
    }
};

}  // namespace bench
