# Frame pacing without sound: 60.0988 frames a second for NTSC, measured on
# the average over about three seconds (the traced build logs the clock every
# 30 frames); a sound rate the core refuses runs silently at the same pace;
# "-nothrottle" runs as fast as it can.
source "$(dirname "$0")/common.bash"
traced="$build/zamotron_traced"

# rate ERR: frames per second between the first clock line after half a
# second and the last one.
rate() {
  python3 - "$1" <<'PY'
import re, sys
pts = [(int(f), int(t)) for f, t in re.findall(r'frame (\d+) at (\d+) ms', open(sys.argv[1]).read())]
pts = [p for p in pts if p[1] >= pts[0][1] + 500]
(f1, t1), (f2, t2) = pts[0], pts[-1]
assert t2 - t1 >= 1800, 'only %d ms measured' % (t2 - t1)
print('%.3f' % ((f2 - f1) * 1000.0 / (t2 - t1)))
PY
}

# run NAME SECONDS ARGS...
run() {
  local name=$1 seconds=$2
  shift 2
  launch "$tmp/$name.out" "$tmp/$name.err" "Video Mode:" "$traced" "$@" "$demo"
  sleep "$seconds"
  stop_game INT
  [ "$status" = 1 ] || { cat "$tmp/$name.out" >&2; fail "$name: status $status"; }
}

within() {  # within VALUE LOW HIGH
  python3 -c 'import sys; v, lo, hi = map(float, sys.argv[1:]); sys.exit(0 if lo <= v <= hi else 1)' "$@"
}

run paced 3.8 -sound 0
fps=$(rate "$tmp/paced.err")
# A loaded machine may lose a frame now and then; more than 60.1 a second
# would mean the pacing lets frames through early.
within "$fps" 58.5 60.6 || fail "paced at $fps frames per second"

run refused 3.8 -sound 1 -soundrate 192000
grep -q "^Sound rate 192000 Hz is outside" "$tmp/refused.out" || { cat "$tmp/refused.out" >&2; fail "no refusal"; }
fps=$(rate "$tmp/refused.err")
within "$fps" 58.5 60.6 || fail "a refused rate paced at $fps frames per second"

run unthrottled 3 -sound 0 -nothrottle 1
fps=$(rate "$tmp/unthrottled.err")
within "$fps" 150 1000000 || fail "-nothrottle ran only $fps frames per second"
echo "pacing: ok"
