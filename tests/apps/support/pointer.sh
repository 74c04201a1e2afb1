# Sourced by the tests that use the display's own pointer: X11's XTest through xdotool, on an X
# server of the test's own (no other window takes the pointer). The program runs a host script that
# says where its widgets are ("ui where NAME": "NAME at X Y W H in window ID", in the window's
# coordinates) and then waits until a widget looks different ("ui wait NAME", which answers the
# same way); the test reads each answer as it comes, moves the pointer there, and the program's
# next answer shows what the pointer did.

# pointer_start OUT COMMAND...: starts the program beside the test, its standard output in OUT and
# its standard error in OUT.err; sets pointer_pid. It is ended when the test ends.
pointer_start() {
  local out=$1
  shift
  [ "${QT_QPA_PLATFORM:-}" = xcb ] && [ -n "${DISPLAY:-}" ] ||
    { echo "the pointer tests run on X11 (tests/support/display/on-display x11 --private)"; exit 1; }
  "$@" >"$out" 2>"$out.err" &
  pointer_pid=$!
  pointer_out=$out
  trap 'kill $pointer_pid 2>/dev/null || true' EXIT
}

pointer_said() {
  echo "--- what the program printed:"
  cat "$pointer_out" "$pointer_out.err"
}

# place NAME N: waits for the Nth answer (from 1) about NAME, 120 s at most or until the program
# ended, and sets x y w h (in the window) and window, cx cy the middle.
place() {
  local name=$1 n=$2 line="" started=$SECONDS
  until line=$(awk -v p="$name at " 'index($0, p) == 1' "$pointer_out" | sed -n "${n}p") && [ -n "$line" ]; do
    if ! kill -0 "$pointer_pid" 2>/dev/null; then
      echo "the program ended before its answer $n about $name"
      pointer_said
      exit 1
    fi
    ((SECONDS - started < 120)) || { echo "no answer $n about $name in 120 s"; pointer_said; exit 1; }
    sleep 0.05
  done
  read -r x y w h window < <(sed -n 's/.* at \(-\{0,1\}[0-9]*\) \(-\{0,1\}[0-9]*\) \([0-9]*\) \([0-9]*\) in window \([0-9]*\)$/\1 \2 \3 \4 \5/p' <<<"$line")
  [ -n "$window" ] || { echo "not a place: $line"; exit 1; }
  cx=$((x + w / 2)) cy=$((y + h / 2))
}

# pointer_end: waits for the program to end; fails with what it printed unless it ended well.
pointer_end() {
  local status=0
  wait "$pointer_pid" || status=$?
  [ "$status" = 0 ] || { echo "the program ended with status $status"; pointer_said; exit 1; }
}
