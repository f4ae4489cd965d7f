/*
 * Unpacks zip archives with minizip in two passes over the central directory. ReadEntries decodes,
 * cleans and checks every name and reads each entry's mode into an Entry. Only when all of them
 * pass does UnZip walk the directory again, creating folders and handing files to WriteEntry,
 * which streams the entry's data into a new file. The second walk matches entries by position, so
 * it relies on the same order as the first. Failures are logged through the admin logger and
 * returned; files already written in the second pass stay in place.
 */
#include "deploy_tools/pkg/upgrade/archive/Archive.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "pkg/encoding/Decode.h"

#include <minizip/unzip.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace archive {

using errorhandler::Error;

namespace {

// Codes of the creating system, read from the high byte of the entry's version-made-by field.
constexpr uLong kCreatorFat = 0, kCreatorUnix = 3, kCreatorNtfs = 11, kCreatorVfat = 14, kCreatorMacOsx = 19;

struct Entry {
    std::string name;     // decoded, as the archive names it
    std::string cleaned;  // cleaned, relative to the target folder
    bool isDir = false;
    mode_t perm = 0666;
};

// The entry's mode as the archive records it: Unix modes in the high half of the
// external attributes, DOS attributes in the low byte; a trailing separator marks
// a folder too.
void ReadMode(const unz_file_info64& info, const std::string& rawName, Entry& e)
{
    // Any other creator leaves perm at 0 and dir unset, which gives a file with 0666 unless the
    // name ends in a separator.
    uLong creator = info.version >> 8;
    mode_t perm = 0;
    bool dir = false;
    if (creator == kCreatorUnix || creator == kCreatorMacOsx) {
        // Unix creators keep st_mode in the upper 16 bits of the external attributes: 0100644
        // gives 0644, and 040755 marks a folder.
        mode_t unixMode = static_cast<mode_t>(info.external_fa >> 16);
        dir = S_ISDIR(unixMode);
        perm = unixMode & 0777;
    } else if (creator == kCreatorNtfs || creator == kCreatorVfat || creator == kCreatorFat) {
        // DOS attribute 0x10 marks a folder and 0x01 marks read-only; 0444 then becomes 0644 after
        // the owner bits are added.
        dir = (info.external_fa & 0x10) != 0;
        perm = (info.external_fa & 0x01) ? 0444 : 0666;
    }
    if (!rawName.empty() && (rawName.back() == '/' || rawName.back() == '\\')) dir = true;
    e.isDir = dir;
    // Owner read and write are always added, and set-id bits are already gone through the 0777
    // mask: 0104755 gives 0755, and 0100000 gives 0 and so 0666.
    e.perm = perm == 0 ? 0666 : (perm | 0600);
}

Error ReadEntries(unzFile zf, std::vector<Entry>& entries)
{
    int rc = unzGoToFirstFile(zf);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        // This first call only learns size_filename so the name buffer can be sized.
        if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return Error::New("zip: cannot read an entry of the central directory");
        }
        std::string raw(info.size_filename, '\0');
        // A std::string keeps a terminator after its size, so size+1 bytes of room fits minizip's
        // trailing nul.
        if (unzGetCurrentFileInfo64(zf, &info, raw.data(), raw.size() + 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return Error::New("zip: cannot read an entry name");
        }
        raw.resize(info.size_filename);
        Entry e;
        e.name = raw;
        // Decoding happens only when no flag bit is set; any set bit, including the UTF-8 bit
        // 0x800, keeps the raw bytes.
        if (info.flag == 0) {
            // Undecodable names stay as stored.
            if (auto decoded = encoding::DecodeToUtf8(raw, "GB18030"); decoded.Ok()) e.name = decoded.value;
        }
        ReadMode(info, raw, e);
        e.cleaned = CleanEntryName(e.name);
        // The check runs on the cleaned name; an embedded NUL is refused because open would cut
        // the path at it.
        if (e.name.find('\0') != std::string::npos || !IsLocalEntryName(e.cleaned)) {
            return Error::New("zip: entry \"" + e.name + "\" would be written outside the target folder");
        }
        entries.push_back(std::move(e));
        rc = unzGoToNextFile(zf);
    }
    // A complete walk ends with UNZ_END_OF_LIST_OF_FILE; any other code means the directory could
    // not be read to its end.
    if (rc != UNZ_END_OF_LIST_OF_FILE) return Error::New("zip: cannot walk the central directory");
    return {};
}

Error WriteEntry(unzFile zf, const Entry& e, const std::string& path)
{
    auto& log = setupkit::AdminLogger();
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Parents are created here too, so files unpack even when their folder entries are missing or
    // come later.
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        Error err = Error::New("mkdir " + parent.string() + ": " + ec.message());
        log.ErrErrf("os.MkdirAll %s", err, e.name);
        return err;
    }
    // O_NOFOLLOW refuses a symbolic link as the last path part, O_TRUNC overwrites an existing
    // file, and e.perm is reduced by the umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, e.perm);
    if (fd < 0) {
        Error err = errorhandler::SysError("open", path, errno);
        log.ErrErrf("os.OpenFile %s", err, path);
        return err;
    }
    // Closes the descriptor on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (unzOpenCurrentFile(zf) != UNZ_OK) {
        Error err = Error::New("zip: cannot open entry " + e.name);
        log.ErrErrf("f.Open %s", err, e.name);
        return err;
    }
    std::vector<char> buf(64 * 1024);
    Error err;
    for (;;) {
        // minizip returns the bytes read, 0 at the end of the entry, or a negative error code.
        int n = unzReadCurrentFile(zf, buf.data(), static_cast<unsigned>(buf.size()));
        if (n == 0) break;
        if (n < 0) {
            err = Error::New("zip: cannot read entry " + e.name + " (" + std::to_string(n) + ")");
            break;
        }
        if ((err = setupkit::filesystem::WriteAll(fd, std::string_view(buf.data(), static_cast<size_t>(n)), path))) break;
    }
    // The checksum of the entry is verified when it is closed.
    int closeRc = unzCloseCurrentFile(zf);
    // The entry is always closed; a read or write error takes precedence over a checksum error
    // found at close.
    if (!err && closeRc == UNZ_CRCERROR) err = Error::New("zip: checksum error in entry " + e.name);
    if (err) log.ErrErrf("io.Copy %s", err, e.name);
    return err;
}

}  // namespace

std::string CleanEntryName(const std::string& name)
{
    // A leading "/" or "\" makes the name rooted and puts "/" in front of the result.
    bool rooted = !name.empty() && (name[0] == '/' || name[0] == '\\');
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() {
        // Empty and "." parts are dropped, which merges repeated separators; ".." removes the
        // previous real part, and with none left it is kept on a relative name but dropped on a
        // rooted one: "a/../../x" gives "../x", and "/x/../../y" gives "/y".
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(part);
            }
        } else {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : name) {
        if (c == '/' || c == '\\') {
            flush();
        } else {
            part += c;
        }
    }
    flush();
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    // An empty or fully cancelled name becomes ".", so "" is local.
    if (out.empty()) out = ".";
    return out;
}

bool IsLocalEntryName(const std::string& cleaned)
{
    // Rooted names are refused; CleanEntryName keeps their leading "/".
    if (cleaned.empty() || cleaned[0] == '/') return false;
    // A drive or volume ("C:", "C:x").
    if (cleaned.size() >= 2 && cleaned[1] == ':' && std::isalpha(static_cast<unsigned char>(cleaned[0]))) return false;
    // Only exactly ".." or a leading "../" escapes, so "..foo" stays local.
    if (cleaned == ".." || cleaned.rfind("../", 0) == 0) return false;
    return true;
}

Error UnZip(const std::string& zipFile, const std::string& targetFolder)
{
    auto& log = setupkit::AdminLogger();
    // minizip returns null both for a missing file and for one that is not a zip, so exists()
    // picks the error.
    unzFile zf = unzOpen64(zipFile.c_str());
    if (zf == nullptr) {
        Error err = std::filesystem::exists(zipFile) ? Error::New("zip: not a valid zip file")
                                                     : errorhandler::SysError("open", zipFile, ENOENT);
        log.ErrErrf("zip.OpenReader %s", err, targetFolder);
        return err;
    }
    struct Closer {
        unzFile zf;
        ~Closer() { unzClose(zf); }
    } closer{zf};

    // Every name is checked before anything is written.
    std::vector<Entry> entries;
    if (Error err = ReadEntries(zf, entries)) {
        log.ErrErrf("zip.OpenReader %s", err, targetFolder);
        return err;
    }

    size_t index = 0;
    // The second walk pairs each entry with entries[index]; at() throws if the two walks differ in
    // length.
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf), ++index) {
        const Entry& e = entries.at(index);
        // Joins the cleaned name, already checked as local, to the target folder.
        std::string path = targetFolder + "/" + e.cleaned;
        if (e.isDir) {
            std::error_code ec;
            std::filesystem::create_directories(path, ec);
            if (ec) {
                Error err = Error::New("mkdir " + path + ": " + ec.message());
                log.ErrErrf("os.MkdirAll %s", err, e.name);
                return err;
            }
            continue;
        }
        if (Error err = WriteEntry(zf, e, path)) return err;
    }
    return {};
}

}  // namespace archive
