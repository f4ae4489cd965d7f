#pragma once
// Restore of files stored in LZMA form: the .xz container and the older .lzma
// ("LZMA alone") form, told apart by the file's own header.
#include <string>

class CLzmaHelper {
public:
    // Restores `source` into `target`. True only when the whole source was one
    // complete compressed stream (or, for .xz, a run of them) and the restored
    // bytes are in `target`. Otherwise false with an error record: the target is
    // written through a temporary file beside it, so a failed restore leaves no
    // new target (a file already there stays as it was). A target that is the
    // source itself is refused.
    static bool UnCompressFile(const std::string& source, const std::string& target);
};
