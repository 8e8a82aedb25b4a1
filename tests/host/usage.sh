# Started without a file name: banner, usage text byte for byte, status -1,
# and the base folder with its six sub-folders (mode 0700). Also the start
# without HOME and the failure of the media layer.
source "$(dirname "$0")/common.bash"

expected="$tmp/expected.txt"
{
  printf '\nStarting Zamotron 0.98.12...\n'
  printf '\nUsage is as follows:\n%s <options> filename\n\n' "$bin"
  printf '%s\n' 'Options:' \
    $'-xres   x\tSet horizontal resolution to x for full screen mode.' \
    '-yres   x       Set vertical resolution to x for full screen mode.' \
    $'-doublebuf x\t' \
    $'-special(fs) x\tSpecify special scaling filter.' \
    $'-efx(fs) x\tEnable special effects.  Logically OR the following together:' \
    $'\t\t 1 = scanlines(for yscale>=2).' \
    $'\t\t 2 = TV blur(for bpp of 16 or 32).' \
    $'-fs\t x      Select full screen mode if x is non zero.' \
    '-cpalette x     Load a custom global palette from file x.' \
    "-ntsccol x      Emulate an NTSC's TV's colors." \
    '                 0 = Disabled.' \
    '                 1 = Enabled.' \
    '-pal x          Emulate a PAL NES if x is 1.' \
    $'-soundvol x\tSound volume. x is an integral percentage value.' \
    $'-soundq x\tSets sound quality.' \
    $'\t\t 0 = Low quality.' \
    $'\t\t 1 = High quality.' \
    $'-inputx str\tSelect device mapped to virtual input port x(1-2).' \
    $'\t\t str may be: none, gamepad, zapper, powerpada, powerpadb,' \
    $'\t\t\t     arkanoid' \
    $'-fcexp str\tSelect Famicom expansion port device.' \
    $'\t\t str may be: none, shadow, arkanoid, 4player, fkb' \
    $'-inputcfg s\tConfigure virtual input device "s".' \
    $'-nofs x\t\tDisables Four-Score emulation if x is 1.' \
    '-gg x           Enable Game Genie emulation if x is 1.' \
    '-no8lim x       Disables the 8 sprites per scanline limitation.' \
    '                 0 = Limitation enabled.' \
    '                 1 = Limitation disabled.' \
    $'-snapname x\tSelects what type of file name snapshots will have.' \
    $'\t\t 0 = Numeric(0.png)' \
    $'\t\t 1 = File base and numeric(mario-0.png)' \
    $'-nothrottle x\tDisable artificial speed throttling if x is non-zero.' \
    $'-clipsides x\tClip leftmost and rightmost 8 columns of pixels of video output.' \
    '                 0 = No clipping.' \
    '                 1 = Clipping.' \
    $'-slstart x\tSet the first drawn emulated scanline.  Valid values for x are' \
    $'\t        0 through 239.' \
    $'-slend x\tSet the last drawn emulated scanline.  Valid values for x are' \
    $'\t\t0 through 239.'
} >"$expected"

set +e
"$bin" >"$tmp/out.txt" 2>&1
status=$?
set -e
[ "$status" = 255 ] || fail "status $status, expected 255 (-1)"
cmp "$expected" "$tmp/out.txt" || { diff "$expected" "$tmp/out.txt" >&2; fail "usage text differs"; }

[ "$(stat -c %a "$base")" = 700 ] || fail "base folder mode"
for sub in zms zmm snaps gameinfo sav cheats; do
  [ -d "$base/$sub" ] || fail "no folder $sub"
  [ "$(stat -c %a "$base/$sub")" = 700 ] || fail "folder $sub mode $(stat -c %a "$base/$sub")"
done
[ ! -e "$cfg" ] || fail "no game ran, yet a configuration was written"

# Without HOME: said so, and the folders go to the current folder, not the root.
mkdir "$tmp/cwd"
set +e
(cd "$tmp/cwd" && env -u HOME "$bin" >"$tmp/nohome.txt" 2>&1)
status=$?
set -e
[ "$status" = 255 ] || fail "status without HOME $status"
grep -qx 'HOME is not set: settings and saves are kept in .zamotron in the current folder.' "$tmp/nohome.txt" ||
  fail "no word about HOME"
[ -d "$tmp/cwd/.zamotron/sav" ] || fail "no .zamotron in the current folder"

# The media layer cannot start.
set +e
SDL_VIDEODRIVER=no-such-driver "$bin" "$demo" >"$tmp/nosdl.txt" 2>&1
status=$?
set -e
[ "$status" = 255 ] || fail "status without video $status"
grep -q '^Could not initialize SDL: .*\.$' "$tmp/nosdl.txt" || fail "no media-layer message"
echo "usage: ok"
