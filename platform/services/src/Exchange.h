#pragma once
// One request as a service of the stand-in sees it, and its answer.
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace platformservices {

struct Exchange {
    std::string method;                 // upper case
    std::vector<std::string> segments;  // the path's segments, each percent-decoded ("api", "config", ...)
    std::string body;
};

struct Answer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // When set, the answer's body is read from here (a stored file opened while its
    // folder was locked, so a delete that follows cannot cut it short).
    std::shared_ptr<std::istream> stream;
    uint64_t streamSize = 0;
};

// {"error": text} with the status.
Answer ErrorAnswer(int status, const std::string& text);
// A JSON text with status 200.
Answer JsonAnswer(std::string json);

// True when the segments match the pattern one for one, "*" matching any segment;
// `captures` gets the segments "*" matched, in order.
bool MatchPath(const std::vector<std::string>& segments, std::initializer_list<const char*> pattern,
               std::vector<std::string>& captures);

}  // namespace platformservices
