// Entry of the upgrade control panel: serves the browser panel and its REST API.
#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/console/Console.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/utils/Host.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Router.h"
#include "deploy_tools/pkg/upgrade/upgradeinterop/ServerEngine.h"
#include "pkg/log/Logger.h"
#include "pkg/rt/Logger.h"
#include "pkg/web/Context.h"
#include "pkg/web/Engine.h"
#include "pkg/web/FileServer.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct LaunchArgs {
    int port = 0;
    bool slience = false;
    bool debug = false;
};

// Reads the command line. False when the program is to end at once ("help").
// A faulty option is reported with the usage; the options read before it stay.
bool handleLaunchArgs(int argc, char** argv, LaunchArgs& args)
{
    CLI::App app{"", "upgradepanel"};
    app.allow_extras();
    CLI::Option* port = app.add_option("-p,--port");
    CLI::Option* slience = app.add_flag("-s,--slience");
    CLI::Option* debug = app.add_flag("-d,--debug");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        app.exit(e);
        return false;
    } catch (const CLI::ParseError& e) {
        std::cerr << e.what() << "\n" << app.help();
    }
    if (!port->results().empty()) {
        const std::string& text = port->results().back();
        try {
            size_t used = 0;
            int value = std::stoi(text, &used);
            if (used != text.size()) throw std::invalid_argument(text);
            args.port = value;
        } catch (const std::exception&) {
            std::cerr << "Could not convert: --port = " << text << "\n" << app.help();
        }
    }
    args.slience = slience->count() > 0;
    args.debug = debug->count() > 0;
    for (const std::string& extra : app.remaining()) {
        if (!extra.empty() && extra[0] == '-') {
            std::cerr << "The following argument was not expected: " << extra << "\n" << app.help();
            break;
        }
    }
    return true;
}

// Mounts the static site install/websites/<site> under "/<site>".
void deploySites(web::Engine& engine, const std::string& site, logging::Logger& logger)
{
    auto root = setupkit::filesystem::GetPath("", "", setupkit::filesystem::kWebsites);
    if (!root.Ok()) {
        logger.ErrErr("filesystem.GetPath", root.err);
        return;
    }
    std::string folder = root.value + "/" + site;
    std::string prefix = "/" + site;
    engine.Use([folder, prefix](web::Context& c) {
        if (c.Path().rfind(prefix, 0) != 0) return false;
        std::string rest = c.Path().substr(prefix.size());
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::path(folder) / web::CleanURLPath(rest).substr(1), ec)) return false;
        web::ServeFromFolder(c, folder, rest);
        return true;
    });
    engine.Handle("GET", prefix, [folder](web::Context& c) { web::ServeFile(c, folder + "/index.html"); });
    engine.NoRoute([folder, prefix](web::Context& c) {
        if (c.Path().rfind(prefix, 0) == 0) {
            web::ServeFile(c, folder + "/index.html");
            return;
        }
        c.Data(200, "text/plain; charset=utf-8", "404 Not Found");
    });
}

// Prints the panel's addresses and returns them in the printed order.
std::vector<std::string> getAndPrintWebUrl(int port)
{
    std::vector<std::string> urls;
    std::string out = "\n\nUpgrade Control Panel:";
    bool first = true;
    for (const std::string& ip : setupkit::utils::GetHostIpAddresses()) {
        char url[128];
        std::snprintf(url, sizeof(url), "http://%s:%d/upgrade", ip.c_str(), port);
        if (!first) out += std::string(22, ' ');
        first = false;
        out += std::string("\033[0;34m ") + url + " \033[0m\n";
        urls.emplace_back(url);
    }
    out += "\n\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return urls;
}

}  // namespace

int main(int argc, char** argv)
{
    // There is no logger yet: a failure of the console change goes to standard error.
    if (errorhandler::Error e = setupkit::console::SetConsoleMode(nullptr)) {
        std::fprintf(stderr, "setConsoleMode: %s\n", e.Text().c_str());
    }

    LaunchArgs args;
    if (!handleLaunchArgs(argc, argv, args)) return 0;

    if (!args.debug) web::SetMode(web::Mode::Release);

    auto created = logging::NewConsoleLogger();
    logging::LoggerPtr logger = created.value ? created.value : logging::NewNopLogger();
    rt::SetLogger(logger);

    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (!root.Ok()) {
        logger->ErrErr("filesystem.GetWorkSpacePath", root.err);
        logger->Sync();
        return 0;
    }

    web::Engine engine;
    upgrade_api::SetServiceRouter(engine);
    setupkit::InitAPI(logger);
    deploySites(engine, "upgrade", *logger);

    std::thread browser;
    int port = args.port;
    bool serve = true;
    int status = 0;
    if (port <= 0) {
        auto free = setupkit::utils::GetFreePort();
        if (!free.Ok()) {
            logger->ErrErr("utils.GetFreePort", free.err);
            serve = false;
            status = 1;
        }
        port = free.value;
    }
    if (serve) {
        std::vector<std::string> urls = getAndPrintWebUrl(port);
        if (!args.slience) {
            browser = std::thread([url = urls.front(), logger] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                setupkit::utils::OpenURL(url, *logger);
            });
        }
        // Serving ends only when the web server fails: a port it cannot serve
        // on (another program holds it) is reported and ends the program with
        // a failure status.
        if (errorhandler::Error e = engine.Run(port)) {
            logger->ErrErr("engine.Run", e);
            status = 1;
        }
    }

    // The way out: wait for the browser task, then shut the platform's server
    // engine down (also when no runtime check started it).
    if (browser.joinable()) browser.join();
    if (errorhandler::Error e = upgradeinterop::UnInitialize()) logger->ErrErr("upgradeinterop.UnInitialize", e);
    logger->Sync();
    return status;
}
