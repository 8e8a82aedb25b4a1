# The mouse drives the Zapper through a real window: a program that polls
# the gun over a white box on black (its results at $0300: light seen,
# trigger pulled) sees light where the pointer is over the box, the trigger
# when the left button is clicked, and no light over black.
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/xvfb.bash"

target="$build/asm/zapper_box.bin"
[ -f "$target" ] || fail "no $target"
export ZAMO_TRACE_PEEK=0x300
# At scale 1 the window shows the picture from its first drawn line, 8.
start_traced "$tmp/zap.out" "$tmp/zap.err" -sound 0 -xscale 1 -yscale 1 -clipsides 0 -input1 zapper "$target"
xdotool mousemove --window "$wid" 128 112
wait_for "$tmp/zap.err" "trace: peek 0300 01 00"
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
wait_for "$tmp/zap.err" "trace: peek 0300 01 01"
xdotool mousemove --window "$wid" 20 20
wait_for "$tmp/zap.err" "trace: peek 0300 00 00"
press Escape
wait_exit
[ "$status" = 0 ] || { cat "$tmp/zap.out" "$tmp/zap.err" >&2; fail "status $status"; }
echo "zapper: ok"
