# All 37 options store into the variables the configuration file keeps: a
# run with every one of them and a game that cannot be loaded (status -1)
# still saves them.
source "$(dirname "$0")/common.bash"

set +e
"$bin" -soundbufsize 50 -soundrate 44100 -soundq 1 -sound 0 -soundvol 80 -cpalette "$tmp/x.pal" \
  -soundrecord "$tmp/w.wav" -ntsccol 1 -pal 1 -lowpass 1 -gg 1 -no8lim 1 -snapname 1 -nofs 1 -clipsides 1 \
  -nothrottle 1 -slstart 10 -slend 200 -slstartp 5 -slendp 230 -inputcfg none -fcexp fkb -input1 zapper \
  -input2 powerpadb -special 2 -specialfs 3 -doublebuf 1 -bpp 16 -xscale 3.5 -yscale 3 -efx 1 -xscalefs 1.5 \
  -yscalefs 2.5 -efxfs 2 -xres 800 -yres 600 -fs 1 "$tmp/no-such-game.nes" >"$tmp/out.txt" 2>&1
status=$?
set -e
[ "$status" = 255 ] || fail "status $status for a game that cannot be loaded"
grep -qx "Error opening \"$tmp/no-such-game.nes\"!" "$tmp/out.txt" || fail "no load error"
grep -qx " Error loading custom palette from file: $tmp/x.pal" "$tmp/out.txt" || fail "no palette error"
[ ! -e "$tmp/w.wav" ] || fail "a recording was started without a game"

check() {
  local got
  got=$(cfg_value "$cfg" "$1")
  [ "$got" = "$2" ] || fail "$1 is $got, expected $2"
}
check soundbufsize "$(le32 50)"
check soundrate "$(le32 44100)"
check soundq "$(le32 1)"
check _sound "$(le32 0)"
check soundvol "$(le32 80)"
check cpalette "$(printf '%s' "$tmp/x.pal" | od -An -tx1 | tr -d ' \n')00"
check ntsccol "$(le32 1)"
check eoptions "$(le32 $((0x1 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200)))"
check srendlinev "$(le32 10 5)"
check erendlinev "$(le32 200 230)"
check UsrInputType "$(le32 2 4 4)"
check Settings.special "$(le32 2)"
check Settings.specialfs "$(le32 3)"
check _doublebuf "$(le32 1)"
check _bpp "$(le32 16)"
check _xscale "$(f64 3.5)"
check _yscale "$(f64 3)"
check _efx "$(le32 1)"
check _xscalefs "$(f64 1.5)"
check _yscalefs "$(f64 2.5)"
check _efxfs "$(le32 2)"
check _xres "$(le32 800)"
check _yres "$(le32 600)"
check _fullscreen "$(le32 1)"

# Flags given 0 clear their bits; the stored values are the start of the next run.
set +e
"$bin" -pal 0 -gg 0 -nothrottle 0 -xres 1024 "$tmp/no-such-game.nes" >/dev/null 2>&1
set -e
check eoptions "$(le32 $((0x1 | 0x8 | 0x10 | 0x20 | 0x200)))"
check _xres "$(le32 1024)"
check _yres "$(le32 600)"
echo "options: ok"
