# The pointer on the window mapped to picture coordinates for the pointing
# devices (the traced build logs each new mapping): scale and clipped sides
# taken into account, the first drawn line added.
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/xvfb.bash"

# at NAME X Y WANTED ARGS...: the pointer at (X, Y) of the window maps to WANTED.
at() {
  local name=$1 x=$2 y=$3 want=$4
  shift 4
  rm -f "$cfg"  # settings of the previous run would carry over
  start_traced "$tmp/$name.out" "$tmp/$name.err" -sound 0 "$@" "$demo"
  xdotool mousemove --window "$wid" "$x" "$y"
  sleep 0.3
  grep -qx "trace: PtoV $x $y -> $want" "$tmp/$name.err" || { grep PtoV "$tmp/$name.err" >&2; fail "$name: ($x, $y) not mapped to $want"; }
  press Escape
  wait_exit
}
at zapper 100 50 "58 33" -input1 zapper -clipsides 1
at paddle 100 50 "33 58" -input2 arkanoid -xscale 3 -yscale 1
at shadow 255 223 "255 231" -fcexp shadow -xscale 1 -yscale 1
at pal 511 479 "255 239" -input1 zapper -pal 1
echo "pointer: ok"
