#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan), replays every
# kept input of each target, then fuzzes the targets side by side for a
# bounded time over their corpora. New inputs found stay in build-fuzz/; a
# crash leaves its input in build-fuzz/crashes/NAME/ and fails the run: once
# fixed, copy that input into tests/fuzz/corpus/NAME/ as a regression case.
#   tests/fuzz/run.sh [seconds] [target...]   default: every target, 30 s each
#   tests/fuzz/run.sh --build [target...]     builds them only
# FUZZ_SECONDS sets the time too.
set -euo pipefail
cd "$(dirname "$0")/../.."

# One line per target: its name (source tests/fuzz/NAME_fuzz.cpp, kept
# inputs in tests/fuzz/corpus/NAME/), a glob of extra seed files or -, and
# its libFuzzer options. A target whose source is missing is skipped.
TARGETS="
ips        -                -max_len=4096
container  -                -max_len=16384
ines       build/asm/*.bin  -max_len=70000
state      -                -max_len=65536
config     -                -max_len=8192
unif       -                -max_len=100000
fds        -                -max_len=70000
nsf        -                -max_len=65536
movie      -                -max_len=4096
cheat      -                -max_len=4096
palette    -                -max_len=512
genie      -                -max_len=20480
boardstate -                -max_len=8192
"

build_only=false
if [ "${1:-}" = --build ]; then build_only=true; shift; fi
seconds="${FUZZ_SECONDS:-30}"
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
out=build-fuzz
declare -A seeds options
names=()
while read -r name seed opts; do
  [ -n "$name" ] || continue
  seeds[$name]="$seed"
  options[$name]="$opts"
  if [ -f "tests/fuzz/${name}_fuzz.cpp" ]; then names+=("$name"); else echo "fuzz $name: no source, skipped"; fi
done <<<"$TARGETS"
if [ $# -gt 0 ]; then names=("$@"); fi

mkdir -p "$out"
if ! { cmake -S tests/fuzz -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None \
         -DZAMO_FUZZ_TARGETS="$(IFS=';'; echo "${names[*]}")" &&
       cmake --build "$out" -j "$(nproc)"; } >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "fuzz: build FAILED (log $out/build.log)"
  exit 1
fi
if $build_only; then
  echo "fuzz: ${#names[@]} targets built"
  exit 0
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

pids=()
for name in "${names[@]}"; do
  corpus=tests/fuzz/corpus/$name
  work=$out/corpus/$name
  crashes=$out/crashes/$name
  mkdir -p "$work" "$crashes"
  if [ "${seeds[$name]:--}" != - ]; then
    for f in ${seeds[$name]}; do [ -f "$f" ] && cp "$f" "$work/"; done
  fi
  (
    set -e
    inputs=()
    [ -d "$corpus" ] && inputs=("$corpus"/*)
    if [ ${#inputs[@]} -gt 0 ] && [ -e "${inputs[0]}" ]; then "$out/${name}_fuzz" "${inputs[@]}"; fi
    dirs=("$work")
    [ -d "$corpus" ] && dirs+=("$corpus")
    "$out/${name}_fuzz" ${options[$name]:-} -max_total_time="$seconds" -timeout=60 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" "${dirs[@]}"
  ) >"$out/$name.log" 2>&1 &
  pids+=($!)
done

status=0
passed=0
failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || true)
    echo "fuzz $name: ${runs:-?} runs, no crash"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED (log $out/$name.log, inputs in $out/crashes/$name/)"
    tail -n 40 "$out/$name.log"
    status=1
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
