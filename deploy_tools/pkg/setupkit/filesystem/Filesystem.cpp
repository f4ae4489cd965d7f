/*
 * Resolves paths below the installation's workspace and wraps files for whole-file reading and
 * complete writing. GetPath builds an absolute path from a base, a sub-folder and a root name,
 * then appends further components. NewFileReader, NewFileWriter and ReadInstallFile all build
 * their paths through it. FileReader owns a stdio stream and FileWriter a raw descriptor; each is
 * closed on destruction, and Close clears the handle, so a second Close does nothing. Failing
 * system calls become errorhandler errors that name the operation and the path.
 */
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "pkg/workspace/Workspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace setupkit::filesystem {

namespace fs = std::filesystem;

bool IsPlainName(std::string_view name)
{
    // The explicit length 3 puts the NUL byte into the set; a string_view built from the literal
    // alone would stop before it. Only the exact "." and ".." are refused, so "..." counts as a
    // plain name, while "a/b" and "x\\y" do not.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// GetCurrentDirectory follows this folder, and so does every path built here from an empty base.
void SetCurrentDirectoryOverride(const std::string& dir) { workspace::SetProgramFolderOverride(dir); }

Result<std::string> GetCurrentDirectory() { return workspace::ProgramFolder(); }

Result<std::string> GetWorkSpacePath()
{
    auto root = workspace::Root();
    // The error is logged here and also handed back inside the result.
    if (!root.Ok()) AdminLogger().ErrErr("GetCurrentDirectory", root.err);
    return root;
}

Result<std::string> GetPath(const std::string& base, const std::string& sub, const RootPath& root,
                            const std::vector<std::string>& parts)
{
    std::string b = base;
    if (b.empty()) {
        auto cur = GetCurrentDirectory();
        if (!cur.Ok()) {
            AdminLogger().ErrErr("getCurrentDirectory", cur.err);
            return {std::string(), cur.err};
        }
        // An empty base means the parent of the program folder: "/opt/x/bin" becomes
        // "/opt/x/bin/../", which then goes to workspace::Absolute together with sub and root.
        b = cur.value + "/../";
    }
    std::string s = sub.empty() ? "install" : sub;
    auto abs = workspace::Absolute(b + s + "/" + root);
    if (!abs.Ok()) return abs.err;
    std::string path = abs.value;
    // Parts are appended after Absolute, so they are never resolved; a part such as ".." stays in
    // the returned path exactly as written.
    for (const std::string& part : parts) path += "/" + part;
    struct stat st {};
    // A missing file is not an error, so a writer can still create it. Any other stat failure is
    // logged and returned together with the built path.
    if (::stat(path.c_str(), &st) != 0 && errno != ENOENT) {
        Error e = errorhandler::SysError("stat", path, errno);
        AdminLogger().ErrErrf("filepath.Abs(path),path=%s", e, path);
        return {path, e};
    }
    return path;
}

void FileReader::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

Result<std::string> FileReader::ReadFile()
{
    // After Close this returns an error instead of touching the released stream.
    if (!m_file) return Error::New("read " + m_path + ": file already closed");
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), m_file)) > 0) out.append(buf, n);
    if (std::ferror(m_file)) return errorhandler::SysError("read", m_path, errno);
    return out;
}

Error FileWriter::Close()
{
    if (m_fd < 0) return {};
    int rc = ::close(m_fd);
    // The descriptor is cleared before rc is checked, so the destructor never closes it a second
    // time, even when close failed.
    m_fd = -1;
    if (rc != 0) return errorhandler::SysError("close", m_path, errno);
    return {};
}

Error FileWriter::Write(const std::string& bytes)
{
    if (m_fd < 0) return Error::New("write " + m_path + ": file already closed");
    return WriteAll(m_fd, bytes, m_path);
}

Error WriteAll(int fd, std::string_view bytes, const std::string& path)
{
    size_t done = 0;
    // write may accept fewer bytes than asked; the loop resumes at the offset reached. For
    // example, with 10 bytes and a first write of 6, the next call sends the remaining 4 from
    // offset 6.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // An interrupted write is retried at the same offset; any other failure ends the loop
            // with an error naming the path.
            if (errno == EINTR) continue;
            return errorhandler::SysError("write", path, errno);
        }
        done += static_cast<size_t>(n);
    }
    return {};
}

Result<std::string> ReadFileByPath(const std::string& path)
{
    auto reader = NewFileReaderByPath(path);
    if (!reader.Ok()) return reader.err;
    // The reader is destroyed when this returns, and its destructor closes the file.
    return reader.value->ReadFile();
}

Result<std::unique_ptr<FileReader>> NewFileReaderByPath(const std::string& path)
{
    struct stat st {};
    // The stat call comes first, so a missing path fails with the stat error, which carries
    // ENOENT.
    if (::stat(path.c_str(), &st) != 0) return errorhandler::SysError("stat", path, errno);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errorhandler::SysError("open", path, errno);
    return std::make_unique<FileReader>(path, f);
}

Result<std::unique_ptr<FileReader>> NewFileReader(const std::string& base, const std::string& sub, const RootPath& root,
                                                  const std::vector<std::string>& parts)
{
    auto p = GetPath(base, sub, root, parts);
    // A GetPath error is only logged. NewFileReaderByPath still gets whatever path came back, and
    // its result is what the caller sees.
    if (!p.Ok()) AdminLogger().Info("GetPath " + p.err.Text());
    return NewFileReaderByPath(p.value);
}

Result<std::unique_ptr<FileWriter>> NewFileWriter(int flags, const std::string& base, const std::string& sub,
                                                  const RootPath& root, const std::vector<std::string>& parts)
{
    auto p = GetPath(base, sub, root, parts);
    if (!p.Ok()) AdminLogger().Info("GetPath " + p.err.Text());
    const std::string& path = p.value;
    struct stat st {};
    // With O_CREAT and a path that stat cannot reach, the parent folders and an empty file are
    // made first. The second open below then finds the file even when the caller's flags would not
    // have created parent folders.
    if ((flags & O_CREAT) && ::stat(path.c_str(), &st) != 0) {
        std::error_code ec;
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) {
            fs::create_directories(parent, ec);
            if (ec) return Error::New("mkdir " + parent.string() + ": " + ec.message());
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return errorhandler::SysError("open", path, errno);
        ::close(fd);
    }
    // The access mode is forced to writing: O_RDONLY becomes O_WRONLY, and O_WRONLY or O_RDWR stay
    // as given. For example, O_CREAT|O_APPEND becomes O_CREAT|O_APPEND|O_WRONLY|O_CLOEXEC.
    int acc = flags & O_ACCMODE;
    int f = (flags & ~O_ACCMODE) | (acc == O_RDONLY ? O_WRONLY : acc) | O_CLOEXEC;
    int fd = ::open(path.c_str(), f, 0666);
    if (fd < 0) return errorhandler::SysError("open", path, errno);
    return std::make_unique<FileWriter>(path, fd);
}

Result<std::string> ReadInstallFile(const RootPath& root, const std::vector<std::string>& parts)
{
    auto r = NewFileReader("", "install", root, parts);
    if (!r.Ok()) return r.err;
    auto content = r.value->ReadFile();
    // The read result is already held in content, so closing here cannot change what is returned.
    r.value->Close();
    return content;
}

}  // namespace setupkit::filesystem
