#!/usr/bin/env bash
# Runs the real-socket intake benchmark inside a private network namespace (lo up, multicast
# routed to lo), so no datagram leaves this machine. Arguments go to the benchmark.
#   bench/intake_socket.sh [BUILD_DIR] [--benchmark_filter=...]
set -euo pipefail
build=${1:-build}
shift || true
exec unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec env LECTURE_PRIVATE_NETWORK=1 "$0" "$@"' \
  "$build/bench/bench_intake_socket" "$@"
