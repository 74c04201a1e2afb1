// lecture serve DIR [--port P] [--bind ADDR]: the files of DIR over HTTP (coursewares, media, the
// live documents of a broadcast) until SIGINT or SIGTERM, with a line per request on standard error.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "apps/lecture/Command.h"
#include "apps/lecture/OptionReader.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/StopSignals.h"
#include "common/platform/StaticHttpServer.h"

namespace lecture {
namespace {

struct RServeOptions {
  std::string Dir;
  std::string Bind = "127.0.0.1";
  int Port = 8080;
};

RServeOptions Parse(const std::vector<std::string>& args) {
  RServeOptions o;
  TOptionReader().Whole("--port", o.Port, 0, 65535).Text("--bind", o.Bind).Word(o.Dir).Read(args);
  if (o.Dir.empty()) throw EUsage("expected the folder to serve");
  return o;
}

int Serve(const std::vector<std::string>& args) {
  RServeOptions o = Parse(args);
  std::error_code ec;
  if (!std::filesystem::is_directory(o.Dir, ec)) throw std::runtime_error(o.Dir + " is not a folder");
  // The server takes as many connections as descriptors allow: the soft limit (often 1024) is
  // raised to what the system grants this process.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  // Before the server's threads exist, so that the stop signals reach only the wait below.
  TStopSignals stop;
  TStaticHttpServer server(o.Dir, o.Bind, static_cast<std::uint16_t>(o.Port));
  server.OnRequest([](const RServedRequest& r) { std::fprintf(stderr, "%s\n", RequestLogLine(r).c_str()); });
  std::string folder = std::filesystem::absolute(o.Dir).lexically_normal().string();
  std::printf("Serving %s at %s\n", folder.c_str(), server.Url().c_str());
  if (o.Bind != "127.0.0.1" && o.Bind != "::1")
    std::printf("Anyone who can reach %s may read these files.\n", o.Bind.c_str());
  std::fflush(stdout);
  stop.Wait();
  std::fprintf(stderr, "lecture serve: stopped\n");
  return 0;
}

TRegisterCommand reg(
    {"serve", "DIR [--port P] [--bind ADDR]",
     "serve the files of DIR over HTTP (127.0.0.1:8080 unless told otherwise; --port 0 picks a "
     "free port) until interrupted",
     Serve});

}  // namespace
}  // namespace lecture
