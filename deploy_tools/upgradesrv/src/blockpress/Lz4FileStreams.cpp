/*
 * Opens, reads, writes and closes the two files of one compression or restore. The destination is
 * deleted again unless Finish succeeded. Open must run first; Read and Write use the files it
 * opened, and Finish or the destructor closes them.
 */
#include "Lz4FileStreams.h"

#include "kel/os.h"

#include <filesystem>
#include <system_error>

CLz4FileStreams::~CLz4FileStreams()
{
    // A stream destroyed before a successful Finish, as on any early return of the contexts,
    // closes both files and deletes the destination.
    if (!m_finished) Discard();
}

bool CLz4FileStreams::Open(const std::string& sourceFile, const std::string& destFile, std::string& error)
{
    if (!CFilePathHelper::FilePathExists(sourceFile)) {
        error = "source file not exist.file=" + sourceFile;
        return false;
    }
    // A destination that names the source file itself (the same path, or a path
    // through a linked folder) would be the source deleted before it is read.
    std::error_code ec;
    // With the error_code overload, a destination that does not exist gives false rather than an
    // exception, so the check passes for a new file.
    if (std::filesystem::equivalent(sourceFile, destFile, ec)) {
        error = "source and destination are the same file.file=" + sourceFile;
        return false;
    }
    // The destination is removed only after both checks, so a missing source or a same-file
    // destination leaves it untouched.
    if (CFilePathHelper::FilePathExists(destFile)) CFileHelper::Delete(destFile);

    // A negative size is a failure; the tests show a folder given as source ending here.
    const int64_t size = CFileHelper::GetFileSize(sourceFile);
    if (size < 0) {
        error = "get file size failed.file=" + sourceFile;
        return false;
    }
    m_size = static_cast<uint64_t>(size);

    m_source = std::fopen(sourceFile.c_str(), "rb");
    if (m_source == nullptr) {
        error = "open file failed.file=" + sourceFile;
        return false;
    }
    m_dest = std::fopen(destFile.c_str(), "wb");
    if (m_dest == nullptr) {
        error = "open file failed.file=" + destFile;
        return false;
    }
    // The name is recorded only once both opens succeeded, so Discard deletes only a destination
    // this call created.
    m_destFile = destFile;
    return true;
}

size_t CLz4FileStreams::Read(char* buffer, size_t count)
{
    if (m_source == nullptr) return 0;
    return std::fread(buffer, 1, count, m_source);
}

bool CLz4FileStreams::Write(const char* buffer, size_t count)
{
    if (m_dest == nullptr) return false;
    if (count == 0) return true;
    return std::fwrite(buffer, 1, count, m_dest) == count;
}

bool CLz4FileStreams::Finish(std::string& error)
{
    if (m_source != nullptr) {
        std::fclose(m_source);
        m_source = nullptr;
    }
    if (m_dest != nullptr) {
        // Written bytes may still sit in the stdio buffer, so a full disk can first show at the
        // flush or the close. Both results are checked, not only those of Write.
        const bool flushed = std::fflush(m_dest) == 0;
        const bool closed = std::fclose(m_dest) == 0;
        m_dest = nullptr;
        if (!flushed || !closed) {
            error = "write file failed.file=" + m_destFile;
            Discard();
            // m_finished is set after Discard so that the destructor does not discard again.
            m_finished = true;
            return false;
        }
    }
    m_finished = true;
    return true;
}

void CLz4FileStreams::Discard()
{
    if (m_source != nullptr) {
        std::fclose(m_source);
        m_source = nullptr;
    }
    if (m_dest != nullptr) {
        std::fclose(m_dest);
        m_dest = nullptr;
    }
    if (!m_destFile.empty()) {
        CFileHelper::Delete(m_destFile);
        m_destFile.clear();
    }
}
