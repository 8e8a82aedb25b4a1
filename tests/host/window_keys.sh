# Under a private X server with real key events: Escape ends the run
# normally (status 0, the game closed and the configuration written), and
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
start_game "$out" -sound 0 -soundrecord "$tmp/rec.wav" "$demo"
sleep 0.5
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
python3 -c 'import sys,wave; wave.open(sys.argv[1]).getnframes()' "$tmp/rec.wav" || fail "recording not closed"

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
