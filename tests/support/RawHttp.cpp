/*
 * Speaks HTTP/1.1 over a bare loopback TCP socket. RawHttp builds the request text and RawExchange
 * sends it unchanged and collects every byte of the reply. ParseRawAnswer then splits the first
 * response into a status, lower-cased headers and a body.
 */
#include "tests/support/RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace lecture::test {

std::string RawExchange(std::uint16_t port, const std::string& bytes, int quietMs) {
  std::string raw;
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return raw;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    // The ten-second deadline bounds a server that keeps trickling data. Each poll waits at most
    // quietMs, and a timeout, an error or a closed connection ends reading.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pollfd p{s, POLLIN, 0};
    char buf[65536];
    while (std::chrono::steady_clock::now() < end && ::poll(&p, 1, quietMs) > 0) {
      ssize_t n = ::recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      raw.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(s);
  return raw;
}

RRawAnswer ParseRawAnswer(const std::string& raw) {
  RRawAnswer answer;
  std::size_t end = raw.find("\r\n\r\n");
  // Text without the status line or without the blank line ending the headers leaves Status 0, so
  // a garbled answer looks like no answer.
  if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return answer;
  answer.Status = std::atoi(raw.c_str() + 9);
  // Headers start after the status line, and each pass takes one line up to its CRLF. A line with
  // no colon before its CRLF is skipped.
  std::size_t line = raw.find("\r\n") + 2;
  while (line < end) {
    std::size_t next = raw.find("\r\n", line);
    std::size_t colon = raw.find(':', line);
    if (colon != std::string::npos && colon < next) {
      std::string name = raw.substr(line, colon - line);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      // Leading spaces of the value are dropped: "Content-Type:  text/html" stores "text/html".
      std::size_t v = raw.find_first_not_of(' ', colon + 1);
      answer.Headers[name] = raw.substr(v, next - v);
    }
    line = next + 2;
  }
  // Everything after the blank line is the body, including any later responses on the connection.
  answer.Body = raw.substr(end + 4);
  return answer;
}

RRawAnswer RawHttp(std::uint16_t port, const std::string& method, const std::string& target,
                   const std::string& extraHeaders) {
  // The last "\r\n" ends the header block, so each extra header must carry its own CRLF.
  return ParseRawAnswer(RawExchange(port, method + " " + target +
                                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                              "\r\nConnection: close\r\n" + extraHeaders + "\r\n"));
}

}  // namespace lecture::test
