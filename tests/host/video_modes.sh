# The video mode for each combination of scales, filters, clipped sides,
# effects, depths and full screen, with SDL's dummy video driver: the
# " Video Mode: ..." line, or the refusal and the end of the run.
source "$(dirname "$0")/common.bash"

# mode WANTED-LINE ARGS...: the run opens that mode (a line beginning with
# " Video Mode:" is matched after "Initializing video..."); a wanted line
# without it is a refusal: printed, and the run ends with status -1. Each
# run starts without a configuration unless keep is set.
keep=""
mode() {
  local want=$1
  shift
  [ -n "$keep" ] || rm -f "$cfg"
  local out="$tmp/mode.txt"
  if [[ $want == " Video Mode:"* ]]; then
    start_game "$out" -sound 0 "$@" "$demo"
    stop_game INT
    grep -qxF "Initializing video...$want" "$out" || { cat "$out" >&2; fail "$* did not open '$want'"; }
  else
    set +e
    timeout 20 "$bin" -sound 0 "$@" "$demo" >"$out" 2>&1
    status=$?
    set -e
    [ "$status" = 255 ] || { cat "$out" >&2; fail "$*: status $status"; }
    # The refusal completes the "Initializing video..." line.
    grep -qxF "Initializing video...$want" "$out" || { cat "$out" >&2; fail "$*: no '$want'"; }
    grep -q "Video Mode:" "$out" && fail "$*: a mode was opened"
  fi
  return 0
}

mode " Video Mode: 512 x 448 x 8 bpp "
mode " Video Mode: 480 x 448 x 8 bpp " -clipsides 1
mode " Video Mode: 768 x 224 x 8 bpp " -xscale 3.9 -yscale 1 -efx 1
mode " Video Mode: 256 x 672 x 8 bpp " -xscale 1 -yscale 3 -efx 3
mode " Video Mode: 512 x 480 x 8 bpp " -pal 1
mode " Video Mode: 512 x 400 x 8 bpp " -slstart 20 -slend 219
# Window filters: their own factor, hq at 32 bits, effects off.
mode " Video Mode: 512 x 448 x 32 bpp " -special 1 -xscale 4 -efx 3
mode " Video Mode: 512 x 448 x 8 bpp " -special 2 -xscale 1 -yscale 1
mode " Video Mode: 768 x 672 x 32 bpp " -special 3
mode " Video Mode: 720 x 672 x 32 bpp " -special 3 -clipsides 1
mode " Video Mode: 768 x 672 x 8 bpp " -special 4
# Window scales below 1 are refused.
mode "xscale out of bounds." -xscale 0.5
mode "yscale out of bounds." -yscale 0
# Full screen at the set size and depth, with its checks.
mode " Video Mode: 640 x 480 x 8 bpp full screen" -fs 1
mode " Video Mode: 640 x 480 x 16 bpp full screen" -fs 1 -bpp 16 -efxfs 2
mode " Video Mode: 640 x 480 x 24 bpp full screen" -fs 1 -bpp 24 -efxfs 3
mode " Video Mode: 640 x 480 x 32 bpp full screen" -fs 1 -bpp 32 -efxfs 2 -specialfs 2
mode "yscale out of bounds." -fs 1 -yscalefs 3
mode "xscale out of bounds." -fs 1 -xres 400
mode "xscale out of bounds." -fs 1 -xscalefs 0
mode "yscale out of bounds." -fs 1 -yscalefs 0.5
# A full-screen filter is checked with the factor it draws: hq3x needs
# 768 x 672 whatever the full-screen scales say.
mode "xscale out of bounds." -fs 1 -bpp 32 -specialfs 3 -xscalefs 1 -yscalefs 1
mode " Video Mode: 800 x 700 x 32 bpp full screen" -fs 1 -bpp 32 -specialfs 3 -xres 800 -yres 700
mode " Video Mode: 800 x 700 x 16 bpp full screen" -fs 1 -bpp 16 -specialfs 4 -xres 800 -yres 700
# A refused value is not kept: the next plain start opens the mode that last
# worked, or the default one when the configuration's own value was refused.
mode " Video Mode: 768 x 448 x 8 bpp " -xscale 3
keep=1
mode "xscale out of bounds." -xscale abc
mode " Video Mode: 768 x 448 x 8 bpp "
mode "yscale out of bounds." -fs 1 -yscalefs 3
mode " Video Mode: 768 x 448 x 8 bpp "
printf '_xscale\0\x08\0\0\0' >"$cfg"
python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<d", 0.5))' >>"$cfg"
mode "xscale out of bounds."
mode " Video Mode: 512 x 448 x 8 bpp "
keep=""
# A depth the blitter does not serve.
rm -f "$cfg"
set +e
timeout 20 "$bin" -sound 0 -fs 1 -bpp 15 "$demo" >"$tmp/depth.txt" 2>&1
status=$?
set -e
[ "$status" = 255 ] || fail "15 bpp: status $status"
grep -qxF "  Sorry, 15bpp modes are not supported by Zamotron.  Supported bit depths are 8bpp, 16bpp, and 32bpp." \
  "$tmp/depth.txt" || { cat "$tmp/depth.txt" >&2; fail "no depth refusal"; }
echo "video_modes: ok"
