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
"$bin" -sound 0 -inputcfg gamepad2 "$demo" >"$out" 2>&1 &
pid=$!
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
echo "window_keys: ok"
