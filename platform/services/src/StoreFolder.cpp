/*
 * Maps request names to single file names and reads and writes whole files for the configuration
 * and vault services.
 */
#include "StoreFolder.h"

#include "kel/crypto.h"
#include "kel/http.h"
#include "kel/string.h"

#include <fstream>
#include <sstream>

namespace platformservices {

std::string StoredName(const std::string& name)
{
    constexpr size_t kLongest = 200;  // file systems take 255 bytes
    std::string stored = "_" + CHttpRequest::EncodePathSegment(name);
    if (stored.size() <= kLongest) return stored;
    std::string digest;
    CHashHelper::sha256(name, digest);
    // The cut keeps 135 bytes, so the "#" and a 64-character digest make the name exactly
    // kLongest. The digest of the full name keeps apart long names that share a prefix.
    return stored.substr(0, kLongest - 65) + "#" + digest;
}

bool WriteWholeFile(const std::filesystem::path& path, const std::string& content)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
    std::filesystem::path temp = path;
    // A unique temporary name keeps concurrent writers of one path from sharing a file. The rename
    // then replaces the target in one step, so readers see either the old or the new content.
    temp += ".tmp-" + CStringHelper::CreateUUIDString();
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        // Checking after close also catches errors that only show when the data is flushed.
        if (!out) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file yields an empty content and true.
    if (in.bad()) return false;
    content = buffer.str();
    return true;
}

}  // namespace platformservices
