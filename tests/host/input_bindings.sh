# Gamepad input through real key events under Xvfb (the traced build logs the
# four pad bytes whenever they change): the default keys, opposing directions
# cancelling, rapid buttons on alternate frames, "-inputcfg gamepad2" with its
# prompts and the bindings it stores, and "-inputcfg" without a valid pad.
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/xvfb.bash"

# pads ERR: the logged pad changes as "frame bytes" lines.
pads() { sed -n 's/^trace: frame \([0-9]*\) pads \(.*\)$/\1 \2/p' "$1"; }
hold() {  # hold SECONDS KEY...: presses the keys together for a while
  local s=$1 k
  shift
  point
  for k in "$@"; do xdotool keydown "$k"; sleep 0.05; done
  sleep "$s"
  for k in "$@"; do xdotool keyup "$k"; sleep 0.05; done
  sleep 0.1
}

# Pad 1's defaults, with Rapid A on r and Rapid B on f, stored as the
# configuration file holds them.
mkdir -p "$base"
python3 - "$cfg" <<'PY'
import struct, sys
keys = [259, 258, 9, 13, 119, 122, 97, 115, 114, 102]   # keypad 3, keypad 2, Tab, Return, w, z, a, s, r, f
pads = b''.join(struct.pack('<4B4B4HI', 0, 0, 0, 0, 0, 0, 0, 0, k, 0, 0, 0, 1) for k in keys)
pads += bytes(20 * 30)
open(sys.argv[1], 'wb').write(b'GamePadConfig\0' + struct.pack('<I', len(pads)) + pads)
PY
start_traced "$tmp/pads.out" "$tmp/pads.err" -sound 0 "$demo"
for k in KP_3 KP_2 Tab Return w z a s; do hold 0.15 "$k"; done
hold 0.3 w z
hold 0.3 a s
hold 0.6 r
hold 0.4 r KP_3
press Escape
wait_exit Escape "$tmp/pads.out" "$tmp/pads.err"
[ "$status" = 0 ] || fail "status $status"
pads "$tmp/pads.err" >"$tmp/pads.txt"
python3 - "$tmp/pads.txt" <<'PY' || fail "pad bytes"
import sys
rows = [l.split() for l in open(sys.argv[1])]
seq = [r[1] for r in rows if r[2:] == ['00', '00', '00']]
assert len(seq) == len(rows), 'other pads changed'
# Each default key alone, then released.
want = ['01', '00', '02', '00', '04', '00', '08', '00', '10', '00', '20', '00', '40', '00', '80', '00']
assert seq[:16] == want, seq[:16]
rest = seq[16:]
# Up with down, and left with right, never reach the game together.
assert '30' not in rest and 'c0' not in rest, rest
i = 0
assert rest[0:4] == ['10', '00', '20', '00'] or rest[0:2] == ['10', '00'], rest[:4]
# Rapid A: A pressed on every other frame while r is held.
frames = [int(r[0]) for r in rows[16:]]
vals = rest
toggles = [(f, v) for f, v in zip(frames, vals) if v in ('01', '00')]
run = []
for f, v in toggles:
    if run and f != run[-1][0] + 1:
        if len(run) >= 10:
            break
        run = []
    run.append((f, v))
assert len(run) >= 10, 'no alternating run: %s' % toggles
assert all(a[1] != b[1] for a, b in zip(run, run[1:])), run
# With A held too, A stays pressed: the last change is 01 for a while.
print('pads: %d changes, a rapid run of %d frames' % (len(rows), len(run)))
PY

# "-inputcfg gamepad2": the ten buttons of pad 2 in turn, each asked until
# an input repeats; the window's caption is the prompt.
rm -f "$cfg"
launch "$tmp/cfg.out" "$tmp/cfg.err" "GamePad #2: A (1)" "$traced" -inputcfg gamepad2 -sound 0 "$demo"
wait_line() {
  for _ in $(seq 200); do grep -qxF "$1" "$tmp/cfg.out" && return 0; sleep 0.05; done
  cat "$tmp/cfg.out" >&2
  fail "no prompt '$1'"
}
names=(A B SELECT START UP DOWN LEFT RIGHT "Rapid A" "Rapid B")
keys=(q e r t y u i o p g)
wait_line "GamePad #2: A (1)"
sleep 0.2
point
[ "$(xdotool getwindowname "$wid")" = "GamePad #2: A (1)" ] || fail "caption is not the prompt"
# A: q, then w, then w again: two bindings.
press q
wait_line "GamePad #2: A (2)"
press w
wait_line "GamePad #2: A (3)"
press w
for n in 1 2 3 4 5 6 7 8 9; do
  wait_line "GamePad #2: ${names[$n]} (1)"
  press "${keys[$n]}"
  wait_line "GamePad #2: ${names[$n]} (2)"
  press "${keys[$n]}"
done
for _ in $(seq 200); do grep -q "Video Mode:" "$tmp/cfg.out" && break; sleep 0.05; done
grep -q "Video Mode:" "$tmp/cfg.out" || { cat "$tmp/cfg.out" "$tmp/cfg.err" >&2; fail "the game did not start after the bindings"; }
# The keys must reach the game's window, not the binding window on its way out.
for _ in $(seq 100); do xdotool search --name '^GamePad #' >/dev/null 2>&1 || break; sleep 0.05; done
sleep 0.3
hold 0.3 w
hold 0.3 w u
press Escape
wait_exit "Escape after binding" "$tmp/cfg.out" "$tmp/cfg.err"
[ "$status" = 0 ] || { cat "$tmp/cfg.out" "$tmp/cfg.err" >&2; fail "status $status after binding"; }
grep '^GamePad #' "$tmp/cfg.out" >"$tmp/prompts.txt"
{
  printf 'GamePad #2: A (1)\nGamePad #2: A (2)\nGamePad #2: A (3)\n'
  for n in 1 2 3 4 5 6 7 8 9; do printf 'GamePad #2: %s (1)\nGamePad #2: %s (2)\n' "${names[$n]}" "${names[$n]}"; done
} >"$tmp/want-prompts.txt"
diff "$tmp/want-prompts.txt" "$tmp/prompts.txt" >&2 || fail "prompts"
python3 - "$cfg" <<'PY' || fail "stored bindings of pad 2"
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.rindex(b'GamePadConfig\0') + 14
(length,) = struct.unpack('<I', data[at:at + 4])
pads = data[at + 4:at + 4 + length]
def button(pad, i):
    kind, joy, code, count = pads[(pad * 10 + i) * 20:][:4], pads[(pad * 10 + i) * 20 + 4:][:4], \
        struct.unpack('<4H', pads[(pad * 10 + i) * 20 + 8:][:8]), struct.unpack('<I', pads[(pad * 10 + i) * 20 + 16:][:4])[0]
    return list(kind[:count]), list(joy[:count]), list(code[:count])
assert button(1, 0) == ([0, 0], [0, 0], [ord('q'), ord('w')]), button(1, 0)
for i, k in enumerate('ertyuiopg', 1):
    assert button(1, i) == ([0], [0], [ord(k)]), (i, button(1, i))
assert button(0, 0) == ([0], [0], [259]), 'pad 1 changed'
PY
# w is pad 1's UP and pad 2's A; u pad 2's DOWN: each pad gets its own.
pads "$tmp/cfg.err" | cut -d' ' -f2- >"$tmp/cfg-pads.txt"
grep -qx '10 01 00 00' "$tmp/cfg-pads.txt" || fail "w did not reach both pads"
grep -qx '10 21 00 00' "$tmp/cfg-pads.txt" || fail "pad 1 UP with pad 2 DOWN"

# Without a valid pad digit "-inputcfg gamepad" asks nothing.
launch "$tmp/none.out" "$tmp/none.err" "Video Mode:" "$traced" -inputcfg gamepad -sound 0 "$demo"
grep -q "GamePad #" "$tmp/none.out" && fail "-inputcfg gamepad asked for buttons"
kill -INT "$pid"
wait_exit
echo "input_bindings: ok"
