/*
 * Test file helpers: a uniquely named temporary folder that deletes itself with all its contents,
 * plus functions that write, read and copy files and folder trees, throwing on failure.
 */
#include "testsupport/TempDir.h"

#include "testsupport/Env.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir(const std::string& prefix, const fs::path& base)
{
    const fs::path parent = base.empty() ? fs::temp_directory_path() : base;
    // create_directory returns false when the name is taken, so up to 100 random names are tried
    // before giving up.
    for (int i = 0; i < 100; ++i) {
        fs::path p = parent / (prefix + "-" + RandomSuffix(12));
        if (fs::create_directory(p)) {
            m_path = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temp folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Restores owner permissions that a test may have removed so that remove_all can enter the
    // tree; errors go to ec so the destructor never throws.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

void WriteFile(const fs::path& path, const std::string& content)
{
    // Creates missing parent folders first so a file can be written to any depth.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path.string());
    f << content;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void CopyTree(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    // Files already at the destination are replaced instead of failing the copy.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace testsupport
