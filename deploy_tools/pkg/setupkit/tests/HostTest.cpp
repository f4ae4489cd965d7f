#include "TestWorkspace.h"
#include "deploy_tools/pkg/setupkit/utils/Host.h"
#include "pkg/log/Logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(OpenURL, TheOpenerGetsTheUrlAndNoneOfThePanelsOpenFiles)
{
    testsupport::TempDir tools("opener");
    fs::path seen = tools / "seen.txt";
    // The opener records its argument and whether descriptor 200 is open in it.
    testsupport::WriteFile(tools / "xdg-open", "#!/bin/sh\nif [ -e /proc/self/fd/200 ]; then f=inherited; else f=closed; fi\n"
                                               "printf '%s %s' \"$1\" \"$f\" > '" + seen.string() + "'\n");
    fs::permissions(tools / "xdg-open", fs::perms::owner_all);

    // A listening socket of the panel, open without close-on-exec as the web server's is.
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    ASSERT_EQ(dup2(sock, 200), 200);
    close(sock);

    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (tools.Str() + ":" + oldPath).c_str(), 1);
    auto log = logging::NewNopLogger();
    errorhandler::Error err = setupkit::utils::OpenURL("http://10.0.0.1:8080/upgrade", *log);
    setenv("PATH", oldPath.c_str(), 1);
    close(200);

    EXPECT_FALSE(err) << err.Text();
    EXPECT_EQ(testsupport::ReadFile(seen), "http://10.0.0.1:8080/upgrade closed");
}
