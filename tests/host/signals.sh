# Every handled signal ends the run with the signal's lines and status 1.
# Stopping signals close the game first; crash signals leave it open but
# still save the configuration through a temporary file.
source "$(dirname "$0")/common.bash"

cases=(
  "HUP|Reach out and hang-up on someone."
  "TERM|MUST TERMINATE ALL HUMANS"
  "PIPE|The pipe has broken!  Better watch out for floods..."
  "ALRM|Don't throw your clock at the meowing cats!"
  "USR1|Killing your processes is not nice."
  "USR2|Killing your processes is not nice."
  "QUIT|Killing your processes is not nice."
  "SEGV|Iyeeeeeeeee!!!  A segmentation fault has occurred.  Have a fluffy day."
  "FPE|Those darn floating points.  Ne'er know when they'll bite!"
  "ABRT|Abort, Retry, Ignore, Fail?"
)
for row in "${cases[@]}"; do
  sig=${row%%|*}
  line=${row#*|}
  num=$(kill -l "$sig")
  rm -f "$cfg"
  out="$tmp/$sig.txt"
  start_game "$out" -sound 0 -soundrecord "$tmp/$sig.wav" "$demo"
  stop_game "$sig"
  [ "$status" = 1 ] || fail "SIG$sig: status $status"
  ends_with "$out" '\nSignal %d has been caught and dealt with...\n%s\n' "$num" "$line" ||
    { cat "$out" >&2; fail "SIG$sig: lines"; }
  [ -s "$cfg" ] || fail "SIG$sig: configuration not saved"
  [ ! -e "$cfg.tmp" ] || fail "SIG$sig: temporary configuration left behind"
  # The recording is closed (its header written) only when the game was closed.
  size=$(python3 -c 'import struct,sys; print(struct.unpack("<I", open(sys.argv[1],"rb").read()[4:8])[0])' "$tmp/$sig.wav")
  case $sig in
    SEGV | FPE | ABRT) ;;
    *) [ "$size" = $(($(stat -c %s "$tmp/$sig.wav") - 8)) ] || fail "SIG$sig: WAV header not written" ;;
  esac
done
echo "signals: ok"
