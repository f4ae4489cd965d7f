// The platform services stand-in as a program of its own:
//   platformservices_server --settings FILE [--listen http://127.0.0.1:PORT] [--record FILE]
// It serves until SIGINT or SIGTERM. The meta and persistence services reach their
// databases through ODBC connection strings in the environment:
// PLATFORM_SERVICES_CONFIG_DB, PLATFORM_SERVICES_BUSINESS_DB, and
// PLATFORM_SERVICES_DB_TYPE (default "PostgreSQL").
#include "platformservices/ServicesStandIn.h"

#include "kel/database.h"
#include "kel/exception.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

std::function<std::shared_ptr<CDBConnection>()> DatabaseFromEnvironment(const char* variable)
{
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') return {};
    const char* type = std::getenv("PLATFORM_SERVICES_DB_TYPE");
    std::string connectionString = text;
    std::string databaseType = type && *type ? type : "PostgreSQL";
    auto manager = std::make_shared<CDatabaseMgr>();
    return [manager, connectionString, databaseType]() {
        return manager->CreateConnection(connectionString, databaseType);
    };
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Loopback stand-in of the platform's HTTP services"};
    std::string settingsPath, listen, recordPath;
    app.add_option("--settings", settingsPath, "settings file (JSON)")->required();
    app.add_option("--listen", listen, "address to listen on, http://127.0.0.1:PORT (PORT 0: any free port)");
    app.add_option("--record", recordPath, "file to which every request is appended as a JSON line");
    CLI11_PARSE(app, argc, argv);

    // Signals are taken by sigwait below, not by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const std::string base = std::filesystem::absolute(settingsPath).parent_path().string();
        platformservices::Settings settings = platformservices::LoadSettingsFile(settingsPath, base);
        if (!listen.empty()) settings.address = listen;
        settings.configDatabase = DatabaseFromEnvironment("PLATFORM_SERVICES_CONFIG_DB");
        settings.businessDatabase = DatabaseFromEnvironment("PLATFORM_SERVICES_BUSINESS_DB");
        std::string host;
        int port = 0;
        if (!platformservices::ParseLoopbackAddress(settings.address, host, port)) {
            std::cerr << "not a loopback http address: " << settings.address << "\n";
            return 2;
        }
        platformservices::ServicesStandIn services(settings);
        if (!recordPath.empty()) services.SetRecordFile(recordPath);
        services.Start(host, port);
        std::cout << "platform services listening on " << services.BaseAddress() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        services.Stop();
    } catch (const CKELException& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
