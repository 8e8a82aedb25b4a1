# A real window under Xvfb: the demo runs, its picture is frozen after a
# while, and a screenshot of the window equals the frame buffer through the
# host palette, at scales 1 and 2, with and without scanlines; the full-screen
# toggle and back re-applies the palette. One screenshot is kept in the build
# folder for a person to look at.
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/xvfb.bash"
command -v import >/dev/null || fail "ImageMagick is not installed"

# compare DUMP PNG XSCALE YSCALE SCANLINES: the screenshot against the frame.
compare() {
  convert "$2" -depth 8 rgb:"$tmp/shot.rgb"
  python3 - "$1" "$tmp/shot.rgb" "$3" "$4" "$5" <<'PY'
import sys
dump, shot, xs, ys, scan = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
frame, pal = dump[:256 * 240], dump[256 * 240:]
first, lines, width = 8, 224, 256
w, h = width * xs, lines * ys
assert len(shot) == w * h * 3, 'screenshot is %d bytes, expected %d x %d' % (len(shot), w, h)
drawn = ys - ys // 2 if scan else ys
blank = set()
bad = 0
for y in range(h):
    row = shot[y * w * 3:(y + 1) * w * 3]
    if y % ys >= drawn:
        blank.add(bytes(row))
        continue
    src = frame[(first + y // ys) * 256:(first + y // ys + 1) * 256]
    want = b''.join(pal[src[x // xs] * 3:src[x // xs] * 3 + 3] for x in range(w))
    if row != want:
        bad += 1
        if bad < 3:
            x = next(i for i in range(0, len(row), 3) if row[i:i + 3] != want[i:i + 3]) // 3
            print('row %d differs first at x %d: %s vs %s' % (y, x, row[x*3:x*3+3].hex(), want[x*3:x*3+3].hex()))
assert bad == 0, '%d rows differ' % bad
# Scanline rows are left as the mode opened them: one colour, that of index 0.
if scan and ys > 1:
    assert blank == {pal[0:3] * w}, 'scanline rows are not untouched'
colours = len(set(frame[first * 256:(first + lines) * 256]))
assert colours > 2, 'the picture has only %d colours' % colours
PY
}

n=0
for mode in "1 1 0" "1 1 1" "2 2 0" "2 2 1"; do
  set -- $mode
  n=$((n + 1))
  dump="$tmp/frame$n.bin"
  ZAMO_TRACE_FREEZE=90 ZAMO_TRACE_DUMP="$dump" start_traced "$tmp/out$n.txt" "$tmp/err$n.txt" \
    -sound 0 -xscale "$1" -yscale "$2" -efx "$3" "$demo"
  for _ in $(seq 200); do grep -q "dumped frame" "$tmp/err$n.txt" && break; sleep 0.05; done
  grep -q "dumped frame" "$tmp/err$n.txt" || fail "no frame dumped"
  sleep 0.3
  import -window "$wid" "$tmp/shot$n.png"
  compare "$dump" "$tmp/shot$n.png" "$1" "$2" "$3" || fail "screenshot at scale $1 x $2, effects $3"
  if [ "$mode" = "2 2 1" ]; then
    cp "$tmp/shot$n.png" "$build/window-scale2-scanlines.png"
    # To full screen and back: each new mode gets the palette again.
    press_with Alt_L Return
    sleep 0.4
    press_with Alt_L Return
    sleep 0.4
    newest_window "$tmp/out$n.txt" "$tmp/err$n.txt"
    sleep 0.2
    import -window "$wid" "$tmp/again.png"
    compare "$dump" "$tmp/again.png" 2 2 1 || fail "picture after the full-screen toggle"
    [ "$(grep -c 'Video Mode: 640 x 480 x 8 bpp full screen$' "$tmp/out$n.txt")" = 1 ] || { cat "$tmp/out$n.txt" >&2; fail "no full-screen mode"; }
    [ "$(grep -c 'Video Mode: 512 x 448 x 8 bpp $' "$tmp/out$n.txt")" = 2 ] || fail "window not opened again"
  fi
  press Escape
  wait_exit
  [ "$status" = 0 ] || fail "status $status after Escape"
done
echo "window_screenshot: ok"
