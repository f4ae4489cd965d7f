#pragma once
// The source and destination files of one compression or restore: opened in
// the order the contexts need, read in chunks, and a destination that was not
// finished is removed again, so a failed call leaves no partial file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CLz4FileStreams {
public:
    CLz4FileStreams() = default;
    ~CLz4FileStreams();
    CLz4FileStreams(const CLz4FileStreams&) = delete;
    CLz4FileStreams& operator=(const CLz4FileStreams&) = delete;

    // A missing source fails first and leaves an existing destination alone, as
    // does a destination that is the source file itself; otherwise the
    // destination is deleted, the source measured and opened, and
    // the destination created empty. On failure, error holds the record's text.
    bool Open(const std::string& sourceFile, const std::string& destFile, std::string& error);

    uint64_t SourceSize() const { return m_size; }
    // Reads up to count bytes; gives the number delivered (0 at a read failure
    // or an unexpected end of the source).
    size_t Read(char* buffer, size_t count);
    bool Write(const char* buffer, size_t count);
    // Closes both files; the destination is kept only when everything written
    // reached it. On failure, error holds the record's text.
    bool Finish(std::string& error);

private:
    void Discard();

    std::FILE* m_source = nullptr;
    std::FILE* m_dest = nullptr;
    std::string m_destFile;
    uint64_t m_size = 0;
    bool m_finished = false;
};
