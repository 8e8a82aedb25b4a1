# Shared by the process tests that need a real window (sourced after
# common.bash, not a test): an Xvfb server of the test's own, the traced build
# of the program, and helpers to find its window, press keys and read the
# trace it writes on standard error.
traced="$build/zamotron_traced"
[ -x "$traced" ] || fail "no traced build at $traced"
command -v Xvfb >/dev/null || fail "Xvfb is not installed"
command -v xdotool >/dev/null || fail "xdotool is not installed"
xvfb_pid=""
xvfb_cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap xvfb_cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$tmp/display")"
# The server names its display once it listens; wait until it also answers.
if command -v xdpyinfo >/dev/null; then
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
fi
unset SDL_VIDEODRIVER
# The X11 library keeps a few allocations of its own to the end; a sanitized
# build's leak check passes over them.
printf 'leak:libX11.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tmp/lsan.supp"

# start_traced OUT ERR ARGS...: runs the traced program (pid in $pid), waits
# for its window and puts the pointer on it (window id in $wid). Its standard
# input is the file named by $traced_stdin, else empty.
start_traced() {
  local out=$1 err=$2 attempt
  shift 2
  # On a loaded machine a new X server now and then refuses its first
  # client for a moment; a start that fails that way is tried again.
  for attempt in 1 2 3; do
    "$traced" "$@" <"${traced_stdin:-/dev/null}" >"$out" 2>"$err" &
    pid=$!
    wid=""
    for _ in $(seq 200); do
      if grep -q "Video Mode:" "$out"; then
        wid=$(xdotool search --name . 2>/dev/null | tail -n1 || true)
        [ -n "$wid" ] && break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$wid" ] && break
    grep -q "Couldn't open X11 display" "$out" "$err" 2>/dev/null || break
    wait "$pid" 2>/dev/null || true
    pid=""
    sleep 0.5
  done
  [ -n "$wid" ] || { cat "$out" "$err" >&2; fail "no window: $*"; }
  xdotool mousemove --window "$wid" 2 0
  sleep 0.3
}

# Keys are held for a few frames, since the program polls the key state
# once per frame. press KEY..., press_with MODIFIER KEY.
# The pointer is put on the newest window first: the cheat menu and the
# full-screen toggle open a new one, and keys go to the window under it.
# point: that step alone.
point() {
  local w
  w=$(xdotool search --name . 2>/dev/null | tail -n1 || true)
  if [ -n "$w" ]; then
    wid=$w
    xdotool mousemove --window "$wid" 2 0
  fi
}
press() {
  local k
  for k in "$@"; do
    point
    xdotool keydown "$k"
    sleep 0.1
    xdotool keyup "$k"
    sleep 0.08
  done
}
press_with() {
  point
  xdotool keydown "$1" keydown "$2"
  sleep 0.1
  xdotool keyup "$2" keyup "$1"
  sleep 0.08
}
# traces ERR: the logged core calls and messages, without the frame clock
# and pad lines.
traces() { grep '^trace: ' "$1" | grep -v ' at [0-9]* ms$' | grep -v ' pads ' | sed 's/^trace: //'; }

# run_keys NAME ENV... -- KEYS...: one run of the demo with the environment,
# the keys pressed in turn ("shift+F5" style for Shift, "alt+Return" for Alt),
# then Escape; the traced calls land in $tmp/NAME.calls.
run_keys() {
  local name=$1
  shift
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  export "${envs[@]}"
  start_traced "$tmp/$name.out" "$tmp/$name.err" -sound 0 "$demo"
  local k
  for k in "$@"; do
    case $k in
      shift+*) press_with Shift_L "${k#shift+}" ;;
      *) press "$k" ;;
    esac
  done
  sleep 0.2
  press Escape
  wait_exit
  unset ZAMO_TRACE_KIND ZAMO_TRACE_SPECIAL ZAMO_TRACE_EXP
  [ "$status" = 0 ] || { cat "$tmp/$name.out" >&2; fail "$name: status $status"; }
  traces "$tmp/$name.err" | grep -v -e '^SelectMovie -1$' -e '^SelectState -1$' >"$tmp/$name.calls" || true
}
