#pragma once
// Posts a multipart/form-data body with one file part whose content is produced
// in pieces, so that neither the test nor the server needs the file in memory.
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace webtest {

struct FileUpload {
    std::string field = "file_data";
    std::string filename;
    uint64_t size = 0;
    // Fills out with n content bytes from the offset.
    std::function<void(uint64_t offset, char* out, size_t n)> fill;
    // After this many content bytes the client stops sending and closes the connection.
    uint64_t cutAt = std::numeric_limits<uint64_t>::max();
};

inline httplib::Result PostFile(httplib::Client& cli, const std::string& path, const FileUpload& up)
{
    const std::string boundary = "----upgradetestboundary7MA4YWxkTrZu0gW";
    const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + up.field +
                             "\"; filename=\"" + up.filename + "\"\r\nContent-Type: application/zip\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    const uint64_t total = head.size() + up.size + tail.size();
    std::string buf;
    auto provider = [&](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset < head.size()) return sink.write(head.data() + offset, head.size() - offset);
        uint64_t at = offset - head.size();
        if (at >= up.cutAt) return false;
        if (at < up.size) {
            size_t n = static_cast<size_t>(std::min<uint64_t>({up.size - at, 256 * 1024, up.cutAt - at}));
            buf.resize(n);
            up.fill(at, buf.data(), n);
            return sink.write(buf.data(), n);
        }
        at -= up.size;
        return sink.write(tail.data() + at, tail.size() - at);
    };
    return cli.Post(path, static_cast<size_t>(total), provider, "multipart/form-data; boundary=" + boundary);
}

}  // namespace webtest
