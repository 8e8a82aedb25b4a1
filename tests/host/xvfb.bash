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
# Only the X driver: were the server to refuse the program for a moment, the
# media layer would pick a text terminal's driver instead, and the test would
# go on against the wrong display.
export SDL_VIDEODRIVER=x11
# The X11 library keeps a few allocations of its own to the end; a sanitized
# build's leak check passes over them.
printf 'leak:libX11.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tmp/lsan.supp"

# start_traced OUT ERR ARGS...: runs the traced program (pid in $pid), waits
# for its window and puts the pointer on it (window id in $wid). Its standard
# input is the file named by $traced_stdin, else empty.
start_traced() {
  local out=$1 err=$2
  shift 2
  launch_stdin="${traced_stdin:-/dev/null}" launch "$out" "$err" "Video Mode:" "$traced" "$@"
  newest_window "$out" "$err"
  sleep 0.3
}

# newest_window [FILE...]: waits up to 10 s for the program's newest window
# (a full-screen toggle or the cheat menu opens a new one) and puts the
# pointer on it (id in $wid); the files are shown when none comes.
newest_window() {
  local w=""
  for _ in $(seq 200); do
    w=$(xdotool search --name . 2>/dev/null | tail -n1 || true)
    [ -n "$w" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$w" ] || { [ $# -gt 0 ] && cat "$@" >&2; fail "no window"; }
  wid=$w
  xdotool mousemove --window "$wid" 2 0
}

# The traced program counts the frames of its host loop in this file (none
# while it is not running frames, as in a key-binding dialogue).
export ZAMO_TRACE_TICKS="$tmp/ticks"
# after_frames N: waits until the program has gone through N more frames, or
# has stopped running frames for 10 s (a menu), or has ended.
after_frames() {
  local from now waited=0
  [ -s "$ZAMO_TRACE_TICKS" ] || return 0
  from=$(cat "$ZAMO_TRACE_TICKS")
  while [ "$waited" -lt 500 ]; do
    now=$(cat "$ZAMO_TRACE_TICKS")
    [ "$now" -ge "$((from + $1))" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.02
    waited=$((waited + 1))
  done
}

# Keys are held until the program has seen them: it polls the key state once
# per frame, so a key is held for two frames and let go for two more (and
# for a short time at least). press KEY..., press_with MODIFIER KEY.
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
    after_frames 2
    xdotool keyup "$k"
    sleep 0.08
    after_frames 2
  done
}
press_with() {
  point
  xdotool keydown "$1" keydown "$2"
  sleep 0.1
  after_frames 2
  xdotool keyup "$2" keyup "$1"
  sleep 0.08
  after_frames 2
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
  wait_exit Escape "$tmp/$name.out" "$tmp/$name.err"
  unset ZAMO_TRACE_KIND ZAMO_TRACE_SPECIAL ZAMO_TRACE_EXP
  [ "$status" = 0 ] || { cat "$tmp/$name.out" >&2; fail "$name: status $status"; }
  traces "$tmp/$name.err" | grep -v -e '^SelectMovie -1$' -e '^SelectState -1$' >"$tmp/$name.calls" || true
}
