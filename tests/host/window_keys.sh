# Under a private X server with real key events: Escape ends the run
# normally (status 0, the game closed and the configuration written, the
# sound recorded and a movie being recorded kept whole), and
# "-inputcfg gamepad2" asks for each of pad 2's ten buttons in turn, a key
# given twice ending a button's list, and the bindings are kept.
source "$(dirname "$0")/common.bash"
if ! start_xvfb; then
  echo "SKIPPED: Xvfb or the XTest library is not installed"
  exit 0
fi
# The X11 library keeps a few allocations of its own to the end; they are not
# the program's, so a sanitized build's leak check passes over them.
printf 'leak:libX11.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tmp/lsan.supp"

out="$tmp/escape.txt"
start_game "$out" -sound 0 -soundrate 44100 -soundrecord "$tmp/rec.wav" "$demo"
sleep 0.5
press Shift_L+F5 s a
sleep 0.3
press Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
set +e
wait "$pid"
status=$?
set -e
pid=""
[ "$status" = 0 ] || { cat "$out" >&2; fail "status $status after Escape"; }
grep -q "Signal" "$out" && fail "ended by a signal"
[ -s "$cfg" ] || fail "configuration not written"
# With no sound device the recording still has the configured rate and sound.
python3 -c '
import sys, wave
w = wave.open(sys.argv[1])
assert w.getframerate() == 44100 and w.getnframes() > 44100 // 2, (w.getframerate(), w.getnframes())' \
  "$tmp/rec.wav" || fail "recording not closed, or without sound"
# The movie is in place, no temporary beside it, and its record stream runs
# whole to the end record.
movie=$(ls "$base"/zms/*.0.zmm 2>/dev/null || true)
[ -n "$movie" ] || { ls -l "$base/zms" >&2; fail "the movie being recorded was lost"; }
[ ! -e "$movie.tmp" ] || fail "temporary movie left behind"
python3 - "$movie" <<'PY' || fail "movie not ended with its end record"
import struct, sys
data = open(sys.argv[1], "rb").read()
pos = 16 + struct.unpack("<I", data[4:8])[0]
last, changes = None, 0
while pos < len(data):
    last = data[pos]
    changes += last < 0x80
    pos += 1 + ((last >> 5) & 3)
assert pos == len(data) and last is not None and last & 0x9F == 0x80 and changes >= 2, (pos, len(data), last, changes)
PY

out="$tmp/inputcfg.txt"
launch "$out" - "GamePad #2: A (1)" "$bin" -sound 0 -inputcfg gamepad2 "$demo"
keys=(b c d e f g h i j k)
names=(A B SELECT START UP DOWN LEFT RIGHT "Rapid A" "Rapid B")
for i in "${!keys[@]}"; do
  wait_for "$out" "GamePad #2: ${names[$i]} (1)"
  press "${keys[$i]}"
  wait_for "$out" "GamePad #2: ${names[$i]} (2)"
  press "${keys[$i]}"
done
wait_for "$out" "Loading $demo..."
sleep 0.5
grep -q "(3)" "$out" && fail "a third binding was asked after a repeated key"
stop_game INT
[ "$status" = 1 ] || fail "status $status"
expected=$(python3 -c '
import struct
out = b""
for k in "bcdefghijk":
    out += bytes(4) + bytes(4) + struct.pack("<4HI", ord(k), ord(k), 0, 0, 1)
print(out.hex())')
[ "$(cfg_value "$cfg" GamePadConfig | cut -c401-800)" = "$expected" ] || fail "pad 2 bindings not kept"
# Pad 1 kept its defaults.
[ "$(cfg_value "$cfg" GamePadConfig | cut -c1-40)" = "0000000000000000030100000000000001000000" ] || fail "pad 1 changed"

# While a binding is asked for, a stopping signal ends the run as it does in
# a game (its lines, status 1, the configuration saved, the unanswered button
# kept), and so does the window's quit event (status 0).
for sig in INT TERM; do
  rm -f "$cfg"
  out="$tmp/cfg-$sig.txt"
  launch "$out" - "GamePad #1: A (1)" "$bin" -sound 0 -inputcfg gamepad1 "$demo"
  stop_game "$sig"
  [ "$status" = 1 ] || { cat "$out" >&2; fail "SIG$sig while binding: status $status"; }
  grep -qF "Signal $(kill -l "$sig") has been caught and dealt with..." "$out" || fail "SIG$sig while binding: lines"
  grep -q "Loading" "$out" && fail "SIG$sig while binding: the game was loaded"
  [ "$(cfg_value "$cfg" GamePadConfig | cut -c1-40)" = "0000000000000000030100000000000001000000" ] ||
    fail "SIG$sig while binding: pad 1's A changed"
done
rm -f "$cfg"
out="$tmp/cfg-quit.txt"
launch "$out" - "GamePad #1: A (1)" "$bin" -sound 0 -inputcfg gamepad1 "$demo"
python3 - <<'PY' || fail "no binding window to close"
import ctypes, ctypes.util
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                         ctypes.POINTER(ctypes.c_uint)]
x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
assert d
def windows(w):
    root, parent, children, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x.XQueryTree(d, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(n))
    for i in range(n.value):
        yield children[i]
        yield from windows(children[i])
target = None
for w in windows(x.XDefaultRootWindow(d)):
    name = ctypes.c_char_p()
    if x.XFetchName(d, w, ctypes.byref(name)) and name.value and name.value.startswith(b"GamePad #1"):
        target = w
assert target, "no window"
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
event = ClientMessage(type=33, window=target, message_type=x.XInternAtom(d, b"WM_PROTOCOLS", 0), format=32)
event.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, target, 0, 0, ctypes.byref(event))
x.XFlush(d)
PY
wait_exit "the binding window's quit event"
[ "$status" = 0 ] || { cat "$out" >&2; fail "quit while binding: status $status"; }
grep -qx "Quit" "$out" || fail "quit while binding: no Quit line"
grep -q "Loading" "$out" && fail "quit while binding: the game was loaded"
[ -s "$cfg" ] || fail "quit while binding: configuration not saved"
echo "window_keys: ok"
