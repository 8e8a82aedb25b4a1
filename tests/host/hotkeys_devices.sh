# Hot keys of the input devices through real key events under Xvfb: barcode
# entry for both readers, the Family BASIC keyboard's capture, fast-forward.
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/xvfb.bash"

expect() {  # expect NAME, then the wanted calls on standard input
  cat >"$tmp/$1.want"
  diff "$tmp/$1.want" "$tmp/$1.calls" >&2 || fail "$1: calls differ (want < > got)"
}

# Barcode World reader: F8 opens the entry, 15 digits keep the first 13 with
# a message after every key, F8 hands them over; digits do not select slots.
run_keys bworld ZAMO_TRACE_EXP=11 -- F8 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 F8
expect bworld <<'CALLS'
message Enter Barcode
message Barcode: 1
message Barcode: 12
message Barcode: 123
message Barcode: 1234
message Barcode: 12345
message Barcode: 123456
message Barcode: 1234567
message Barcode: 12345678
message Barcode: 123456789
message Barcode: 1234567890
message Barcode: 12345678901
message Barcode: 123456789012
message Barcode: 1234567890123
message Barcode: 1234567890123
message Barcode: 1234567890123
message Barcode Entered
CALLS

# The Datach reader gets the digits through the core, which takes them as a
# code.
run_keys datach ZAMO_TRACE_SPECIAL=1 -- F8 4 0 0 6 3 8 1 3 3 3 9 3 1 F8 7
grep -v '^message Barcode: \|^message -' "$tmp/datach.calls" >"$tmp/datach.tmp" || true
mv "$tmp/datach.tmp" "$tmp/datach.calls"
expect datach <<'CALLS'
message Enter Barcode
DatachSet 4006381333931 -> 1
message Barcode Entered
SelectState 7
CALLS

# Family BASIC keyboard: Scroll Lock takes the keyboard, so F9 and Escape go
# to the emulated keyboard and the run goes on; Scroll Lock gives it back.
export ZAMO_TRACE_EXP=4
start_traced "$tmp/fkb.out" "$tmp/fkb.err" -sound 0 "$demo"
press Scroll_Lock F9 Escape F12
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "Escape ended the run while the keyboard was captured"
press Scroll_Lock F9
sleep 0.2
press Escape
wait_exit
unset ZAMO_TRACE_EXP
[ "$status" = 0 ] || fail "fkb: status $status"
traces "$tmp/fkb.err" >"$tmp/fkb.calls"
expect fkb <<'CALLS'
message Family Keyboard enabled.
message Family Keyboard disabled.
SaveSnapshot
CALLS

# Fast-forward: while backquote is held, frames come faster than 60 a second.
start_traced "$tmp/ff.out" "$tmp/ff.err" -sound 0 "$demo"
xdotool keydown grave
sleep 1.5
xdotool keyup grave
press F12
wait_exit
[ "$status" = 0 ] || fail "F12: status $status"
python3 - "$tmp/ff.err" <<'PY' || fail "fast-forward did not run faster"
import re, sys
pts = [(int(f), int(t)) for f, t in re.findall(r'frame (\d+) at (\d+) ms', open(sys.argv[1]).read())]
best = max((f2 - f1) * 1000.0 / (t2 - t1) for (f1, t1), (f2, t2) in zip(pts, pts[1:]) if t2 > t1)
assert best > 90, 'at most %.1f frames per second' % best
PY
echo "hotkeys_devices: ok"
