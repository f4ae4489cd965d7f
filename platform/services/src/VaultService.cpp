/*
 * Serves each configured vault instance under /api/vault_<name>: the list of its virtual disks,
 * and files stored below m_folder per instance, disk, path and file name. Handle finds the
 * instance from the second segment before matching the rest. FileAnswer checks the disk and path
 * against the settings before touching any file, and does its file work under m_mutex.
 */
#include "VaultService.h"

#include "StoreFolder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace platformservices {

VaultService::VaultService(std::filesystem::path folder, std::vector<VaultInstance> instances)
    : m_folder(std::move(folder)), m_instances(std::move(instances))
{
}

Answer VaultService::Handle(const Exchange& exchange)
{
    // Dispatch sends only requests whose second segment starts with "vault_", so the segment
    // exists and the cut works: "vault_main" gives "main".
    const std::string& head = exchange.segments.at(1);
    const std::string name = head.substr(std::string("vault_").size());
    auto instance = std::find_if(m_instances.begin(), m_instances.end(),
                                 [&](const VaultInstance& i) { return i.name == name; });
    // The instance is checked first, so an unknown instance answers 404 whatever follows.
    if (instance == m_instances.end()) return ErrorAnswer(404, "no vault instance [" + name + "]");

    std::vector<std::string> c;
    if (MatchPath(exchange.segments, {"api", "*", "virtual_disk"}, c)) {
        if (exchange.method != "GET") return ErrorAnswer(405, "GET only");
        nlohmann::ordered_json disks = nlohmann::ordered_json::array();
        for (const VirtualDisk& disk : instance->disks)
            disks.push_back({{"virtual_disk", disk.name}, {"paths", disk.paths}});
        return JsonAnswer(disks.dump());
    }
    if (MatchPath(exchange.segments, {"api", "*", "files", "*", "*", "*"}, c))
        return FileAnswer(exchange, *instance, c[1], c[2], c[3]);
    return ErrorAnswer(404, "no such vault resource");
}

Answer VaultService::FileAnswer(const Exchange& exchange, const VaultInstance& instance, const std::string& disk,
                                const std::string& path, const std::string& fileName)
{
    auto found = std::find_if(instance.disks.begin(), instance.disks.end(),
                              [&](const VirtualDisk& d) { return d.name == disk; });
    if (found == instance.disks.end())
        return ErrorAnswer(404, "the vault instance [" + instance.name + "] has no virtual disk [" + disk + "]");
    // The path must equal one configured path exactly; as a single segment it can hold a "/" only
    // when sent encoded as %2F.
    if (std::find(found->paths.begin(), found->paths.end(), path) == found->paths.end())
        return ErrorAnswer(404, "the virtual disk [" + disk + "] has no path [" + path + "]");
    if (fileName.empty()) return ErrorAnswer(400, "a stored file needs a name");

    const std::filesystem::path file =
        m_folder / StoredName(instance.name) / StoredName(disk) / StoredName(path) / StoredName(fileName);
    // The lock keeps writes, deletes and the opening of a file for reading apart; a GET's stream
    // is opened while the lock is held.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::error_code ec;
    if (exchange.method == "PUT") {
        if (!WriteWholeFile(file, exchange.body)) return ErrorAnswer(500, "the file could not be stored");
        return JsonAnswer("{}");
    }
    // Checked for every method but PUT, so a method other than GET or DELETE answers 404 rather
    // than 405 when no file exists.
    if (!std::filesystem::is_regular_file(file, ec)) return ErrorAnswer(404, "no stored file [" + fileName + "]");
    if (exchange.method == "GET") {
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        const auto size = std::filesystem::file_size(file, ec);
        if (!*in || ec) return ErrorAnswer(500, "the stored file could not be read");
        Answer answer;
        answer.contentType = "application/octet-stream";
        answer.stream = in;
        answer.streamSize = size;
        return answer;
    }
    if (exchange.method == "DELETE") {
        // remove returns false when nothing was removed.
        if (!std::filesystem::remove(file, ec) || ec) return ErrorAnswer(500, "the file could not be deleted");
        return JsonAnswer("{}");
    }
    return ErrorAnswer(405, "PUT, GET or DELETE");
}

}  // namespace platformservices
