#pragma once
// Requests sent to a loopback HTTP server exactly as written, bypassing the address clean-up of a
// real client (which would resolve ".." itself), and their answers taken apart.
#include <cstdint>
#include <map>
#include <string>

namespace lecture::test {

struct RRawAnswer {
  int Status = 0;                              // 0 when no answer came
  std::map<std::string, std::string> Headers;  // names in lower case
  std::string Body;
  std::string Header(const std::string& name) const {
    auto it = Headers.find(name);
    return it == Headers.end() ? std::string() : it->second;
  }
};

// Sends "METHOD TARGET HTTP/1.1" with a Host header, "Connection: close" and the extra header
// lines (each ended by "\r\n"), and reads the answer to the end.
RRawAnswer RawHttp(std::uint16_t port, const std::string& method, const std::string& target,
                   const std::string& extraHeaders = {});

// Sends bytes as they are over one connection and returns everything the server sends back until
// it closes the connection, or until it has been silent for quietMs (10 s at most in all).
std::string RawExchange(std::uint16_t port, const std::string& bytes, int quietMs = 10000);

// The first answer in raw (status line, headers, and the rest as its body).
RRawAnswer ParseRawAnswer(const std::string& raw);

}  // namespace lecture::test
