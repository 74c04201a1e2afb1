#!/usr/bin/env bash
# The table of scripts/bench, black-box: the fastest repetition counts, a figure is held against the
# floor or peer its label names (by name or name prefix), the others get a row of their own, and a
# failed benchmark says so.
set -euo pipefail
src=$2 work=$3/bench_table
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$work/bench_demo.json" <<'JSON'
{"context": {}, "benchmarks": [
 {"name": "Load", "run_name": "Load", "run_type": "iteration", "real_time": 30.0, "cpu_time": 20.0,
  "time_unit": "ms", "label": "floor=Floor"},
 {"name": "Load", "run_name": "Load", "run_type": "iteration", "real_time": 15.0, "cpu_time": 12.0,
  "time_unit": "ms", "label": "floor=Floor"},
 {"name": "Load_mean", "run_name": "Load", "run_type": "aggregate", "real_time": 1.0, "cpu_time": 1.0,
  "time_unit": "ms", "label": "floor=Floor"},
 {"name": "Floor", "run_name": "Floor", "run_type": "iteration", "real_time": 10000.0, "cpu_time": 8000.0,
  "time_unit": "us"},
 {"name": "Pipe/64/real_time", "run_name": "Pipe/64/real_time", "run_type": "iteration", "real_time": 300.0,
  "cpu_time": 100.0, "time_unit": "ns", "label": "peer=Other/64", "frames": 60},
 {"name": "Other/64/real_time", "run_name": "Other/64/real_time", "run_type": "iteration", "real_time": 200.0,
  "cpu_time": 90.0, "time_unit": "ns"},
 {"name": "Recv/rate:1/intake:1/manual_time", "run_name": "Recv/rate:1/intake:1/manual_time",
  "run_type": "iteration", "real_time": 4.0, "cpu_time": 1.0, "time_unit": "s", "label": "floor=Recv/rate:1/intake:0"},
 {"name": "Recv/rate:1/intake:0/manual_time", "run_name": "Recv/rate:1/intake:0/manual_time",
  "run_type": "iteration", "real_time": 2.0, "cpu_time": 1.0, "time_unit": "s"},
 {"name": "Broken", "run_name": "Broken", "run_type": "iteration", "error_occurred": true,
  "error_message": "no network"}
]}
JSON
python3 "$src/scripts/bench_table.py" "$work/bench_demo.json" > "$work/table.txt"
cat "$work/table.txt"
row() { grep -E "^bench_demo +$1 " "$work/table.txt" || fail "no row for $1"; }
row Load | grep -q "15.00 ms  *12.00 ms  *floor Floor  *10.00 ms  *8.00 ms  *1.50  *1.50" || fail "Load against its floor"
row Floor | grep -q "10.00 ms  *8.00 ms  *- " || fail "the floor's own row"
row Pipe/64 | grep -q "peer Other/64 .*1.50  *1.11  *frames=60" || fail "Pipe against its peer"
# Beside a name that shares its leading parts the floor shows only where they differ; the CPU time
# of a manually timed benchmark is only its calling thread's and is left out.
row Recv/rate:1/intake:1 | grep -q "4.00 s  *-  *floor .../intake:0  *2.00 s  *-  *2.00  *- " || fail "shared prefix"
row Broken | grep -q "failed.*no network" || fail "the failed benchmark"
[ "$(grep -c '^bench_demo' "$work/table.txt")" = 7 ] || fail "one row per benchmark, aggregates left out"
# A program that dies mid-run leaves its JSON cut off: it gets a failed row and the table goes on.
printf '{"context": {}, "benchmarks": [\n' > "$work/bench_cut.json"
python3 "$src/scripts/bench_table.py" "$work/bench_cut.json" "$work/bench_demo.json" > "$work/table2.txt" ||
  fail "a cut-off JSON file stopped the table"
grep -qE "^bench_cut +- +failed" "$work/table2.txt" || fail "no failed row for the cut-off program"
[ "$(grep -c '^bench_demo' "$work/table2.txt")" = 7 ] || fail "the rows after a cut-off program"
echo "bench table: ok"
