#pragma once
// File compression into one LZ4 frame and its restore.
#include <string>

class CLz4Helper {
public:
    CLz4Helper() = default;
    CLz4Helper(const CLz4Helper&) = default;
    CLz4Helper(CLz4Helper&&) = default;
    CLz4Helper& operator=(const CLz4Helper&) = default;
    CLz4Helper& operator=(CLz4Helper&&) = default;

    // Writes the source's bytes as one LZ4 frame into the destination (an
    // existing destination is replaced). False, with error records, on any
    // failure; no exception leaves the call. A failed call leaves no partial
    // destination behind.
    static bool CompressFile(const std::string& sourceFile, const std::string& destFile);
    // Restores a file that holds an LZ4 frame. False, with error records, on any
    // failure, including a source that ends before the frame's end mark; a
    // failed call leaves no partial destination behind.
    static bool UnCompressFile(const std::string& sourceFile, const std::string& destFile);
};
