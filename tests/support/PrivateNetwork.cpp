/*
 * Reruns one gtest test inside a fresh network namespace. A quiet probe under `unshare -n` first
 * checks that namespaces and routing are allowed. If they are, this program is started again
 * through a shell that brings lo up, routes multicast via lo and sets the marker variable.
 * InsidePrivateNetwork reads that variable, so the copy runs the test body instead of spawning
 * again.
 */
#include "tests/support/PrivateNetwork.h"

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace lecture::test {

namespace {

constexpr const char* MarkVariable = "LECTURE_PRIVATE_NETWORK";

// Starts args[0] from PATH with this environment and waits for it. It returns the exit code, or
// 128 plus the signal number if the process was killed, or -1 if it could not start. With quiet
// set, stdout and stderr go to /dev/null.
int Spawn(std::vector<std::string> args, bool quiet) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// For sh -c, $0 is the program path and $@ the gtest filter. exec makes the shell's exit status
// the test program's.
const char* SetUpAndRun =
    "ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec env LECTURE_PRIVATE_NETWORK=1 \"$0\" "
    "\"$@\"";

}  // namespace

bool InsidePrivateNetwork() {
  return std::getenv(MarkVariable) != nullptr;
}

RPrivateRun RunCurrentTestInPrivateNetwork() {
  RPrivateRun run;
  // A failed probe becomes a skip rather than a test failure.
  if (Spawn({"unshare", "-n", "sh", "-c", "ip link set lo up && ip route add 224.0.0.0/4 dev lo"}, true) !=
      0) {
    run.Message = "private network namespaces are not permitted here (unshare -n with ip route failed)";
    return run;
  }
  run.Permitted = true;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Only this test runs in the copy, e.g. --gtest_filter=Multicast.Something.
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  char self[PATH_MAX];
  // One byte is kept back for the terminating zero, which readlink does not write.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    run.ExitStatus = -1;
    return run;
  }
  self[n] = 0;
  run.ExitStatus = Spawn({"unshare", "-n", "sh", "-c", SetUpAndRun, self, filter}, false);
  return run;
}

}  // namespace lecture::test
