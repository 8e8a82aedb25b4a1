# Shared by the process tests of the host program (sourced, not a test):
# a temporary HOME, SDL's dummy video and audio drivers, and helpers to run
# the program and read its configuration file.
set -euo pipefail
# A command that fails and so ends the test says which one it was.
set -E
# (Only where a failure ends the test: not between set +e and set -e.)
trap 'status_=$?; [[ $- == *e* ]] && echo "FAIL: ${BASH_SOURCE[0]:-$0} line $LINENO: \"$BASH_COMMAND\" ended with status $status_" >&2' ERR
bin="$1"
build="$2"
demo="$build/asm/demo.bin"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zamo-host-XXXXXX")
pid=""
xvfb_pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export HOME="$tmp/home"
mkdir -p "$HOME"
base="$HOME/.zamotron"
cfg="$base/zamo98.cfg"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# launch OUT ERR READY PROGRAM ARGS...: runs the program in the background
# (pid in $pid) and waits until OUT holds READY; ERR "-" sends standard error
# to OUT as well. On a loaded machine an X server now and then refuses a
# client for a moment (a new server, or one whose last client just left); a
# start that failed that way is tried again. Every start of the program goes
# through here; when it does not get ready, what it printed is shown.
launch() {
  local out=$1 err=$2 ready=$3 attempt
  shift 3
  # A count of frames left by a program run before would not move.
  rm -f "$tmp/ticks"
  for attempt in 1 2 3 4 5 6 7 8; do
    if [ "$err" = - ]; then
      "$@" <"${launch_stdin:-/dev/null}" >"$out" 2>&1 &
    else
      "$@" <"${launch_stdin:-/dev/null}" >"$out" 2>"$err" &
    fi
    pid=$!
    for _ in $(seq 200); do
      if grep -qF -- "$ready" "$out"; then return 0; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if grep -qF -- "$ready" "$out"; then return 0; fi
    grep -qE "Couldn't open X11 display|No available video device" "$out" ${err/#-/} 2>/dev/null || break
    wait "$pid" 2>/dev/null || true
    pid=""
    [ "$attempt" = 8 ] && break
    # A loaded machine may keep the server refusing for seconds: wait longer
    # each time (14 s in all).
    sleep "$((attempt / 2)).$((attempt % 2 * 5))"
  done
  cat "$out" >&2
  [ "$err" = - ] || cat "$err" >&2
  if [ -s "$tmp/xvfb.log" ]; then echo "X server log:" >&2; cat "$tmp/xvfb.log" >&2; fi
  fail "no \"$ready\" from: $*"
}

# start_game OUT ARGS...: runs the program in the background (pid in $pid)
# and waits until its video mode is open, i.e. the frame loop is running.
start_game() {
  local out=$1
  shift
  launch "$out" - "Video Mode:" "$bin" "$@"
}

# wait_exit [AFTER [FILE...]]: waits up to 10 s for the program to end
# (status in $status); AFTER names what should have ended it, and the files
# (what the program printed) are shown when it did not end.
wait_exit() {
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    [ $# -gt 1 ] && cat "${@:2}" >&2
    fail "still running${1:+ 10 s after $1}"
  fi
  set +e
  wait "$pid"
  status=$?
  set -e
  pid=""
}

# stop_game SIGNAL: sends the signal and waits for the end (status in $status).
stop_game() {
  kill -"$1" "$pid"
  wait_exit "SIG$1"
}

# cfg_keys FILE: the records' keys and lengths, one "key length" per line.
# cfg_value FILE KEY: the value's bytes in hexadecimal (last record of KEY).
cfg_tool() {
  python3 - "$@" <<'PY'
import struct, sys
mode, path = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
pos, records = 0, []
while pos < len(data):
    end = data.index(b'\0', pos)
    key = data[pos:end].decode()
    (length,) = struct.unpack('<I', data[end + 1:end + 5])
    records.append((key, data[end + 5:end + 5 + length]))
    pos = end + 5 + length
if mode == 'keys':
    for key, value in records:
        print(key, len(value))
else:
    values = [v for k, v in records if k == sys.argv[3]]
    print(values[-1].hex() if values else 'missing')
PY
}
cfg_keys() { cfg_tool keys "$1"; }
cfg_value() { cfg_tool value "$1" "$2"; }
# Little-endian hexadecimal of 32-bit integers and of doubles.
le32() { python3 -c 'import struct,sys; print(b"".join(struct.pack("<i", int(a)) for a in sys.argv[1:]).hex())' "$@"; }
f64() { python3 -c 'import struct,sys; print(struct.pack("<d", float(sys.argv[1])).hex())' "$1"; }

# ends_with FILE PRINTF-FORMAT [ARGS]: the file ends with exactly that text.
ends_with() {
  local file=$1
  shift
  printf "$@" >"$tmp/tail.txt"
  tail -c "$(stat -c %s "$tmp/tail.txt")" "$file" | cmp -s - "$tmp/tail.txt"
}

# start_xvfb: a private X display for the tests that need real key events;
# returns 1 when Xvfb or the XTest library is missing.
start_xvfb() {
  command -v Xvfb >/dev/null || return 1
  python3 -c 'import ctypes; ctypes.CDLL("libXtst.so.6")' 2>/dev/null || return 1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [ -s "$tmp/display" ]; then
      export DISPLAY=":$(head -1 "$tmp/display")"
      export SDL_VIDEODRIVER=x11  # as in xvfb.bash
      return 0
    fi
    sleep 0.05
  done
  fail "Xvfb did not start"
}

# press KEY...: X key symbol names, each pressed and released through XTest
# with the pointer over the top-left corner, where the window opens; keys
# joined by + (Shift_L+F5) are held together.
press() {
  python3 - "$@" <<'PY'
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
xt = ctypes.CDLL("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
assert d, "no display"
xt.XTestFakeMotionEvent(d, 0, 5, 0, 0)
for chord in sys.argv[1:]:
    codes = []
    for name in chord.split("+"):
        code = x.XKeysymToKeycode(d, x.XStringToKeysym(name.encode()))
        assert code, "no key " + name
        codes.append(code)
    for code in codes:
        xt.XTestFakeKeyEvent(d, code, 1, 0)
        x.XFlush(d)
        time.sleep(0.05)
    time.sleep(0.15)
    for code in reversed(codes):
        xt.XTestFakeKeyEvent(d, code, 0, 0)
        x.XFlush(d)
    time.sleep(0.05)
PY
}

# wait_for FILE TEXT: waits until the file holds a line equal to TEXT.
wait_for() {
  for _ in $(seq 200); do
    if grep -qxF "$2" "$1"; then return 0; fi
    sleep 0.05
  done
  cat "$1" >&2
  fail "no line \"$2\""
}
