#include "deploy_tools/pkg/upgrade/jsontext/JsonText.h"

#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "pkg/web/Bind.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace jsontext {

namespace {

// Lowers only A to Z, so every other byte, including each byte of a multibyte UTF-8 character,
// must match exactly: "Use_Type" equals "use_type", but "É" never equals "é".
bool EqualFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string EscapeMarkup(const std::string& json)
{
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '>') {
            out += "\\u003e";
        } else if (c == '&') {
            out += "\\u0026";
        } else if (json.compare(i, 3, "\xE2\x80\xA8") == 0 || json.compare(i, 3, "\xE2\x80\xA9") == 0) {
            // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8, so the third byte picks the
            // escape, and i then skips the two trailing bytes.
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

errorhandler::Error WriteReplacing(const std::string& target, const std::string& content, mode_t mode)
{
    // A name of its own per write, so two writers of one target never share it.
    static std::atomic<unsigned> counter{0};
    // Process 42's first write of "a.json" uses "a.json.part-42-1", and O_EXCL below refuses a
    // leftover file of that name.
    const std::string temp = target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return errorhandler::SysError("open", temp, errno);
    errorhandler::Error err = setupkit::filesystem::WriteAll(fd, content, temp);
    // A close failure is reported only when the write succeeded, so the first error wins.
    if (::close(fd) != 0 && !err) err = errorhandler::SysError("close", temp, errno);
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errorhandler::SysError("rename", target, errno);
    if (err) ::unlink(temp.c_str());
    return err;
}

const nlohmann::json* FoldedMember(const nlohmann::json& j, std::string_view key)
{
    if (!j.is_object()) return nullptr;
    auto exact = j.find(std::string(key));
    if (exact != j.end()) return &*exact;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Keys iterate in byte order, so for key "name" with no exact member but both "NAME" and
        // "Name" present, "NAME" is returned.
        if (EqualFolded(it.key(), key)) return &*it;
    }
    return nullptr;
}

errorhandler::Error FoldedString(const nlohmann::json& j, std::string_view key, std::string& out)
{
    const nlohmann::json* v = FoldedMember(j, key);
    if (v == nullptr || v->is_null()) return {};
    if (!v->is_string()) return web::MemberKindError(std::string(key), "a text");
    out = v->get<std::string>();
    return {};
}

}  // namespace jsontext
