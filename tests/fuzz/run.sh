#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan), replays every
# kept input of each target, then fuzzes each target for a bounded time over
# its corpus. New inputs found are kept in build-fuzz/, not in the corpus;
# a crash leaves its input in build-fuzz/crashes/NAME/ and fails the run:
# once fixed, copy that input into tests/fuzz/corpus/NAME/ as a regression.
#   tests/fuzz/run.sh                 every target, FUZZ_SECONDS (30) each
#   tests/fuzz/run.sh ips container   the named targets only
set -euo pipefail
cd "$(dirname "$0")/../.."

# One line per target: its name (source tests/fuzz/NAME_fuzz.cpp, corpus
# tests/fuzz/corpus/NAME/) and its libFuzzer options.
TARGETS="
ips        -max_len=4096
container  -max_len=16384
"

seconds="${FUZZ_SECONDS:-30}"
out=build-fuzz
declare -A options
names=()
while read -r name opts; do
  [ -n "$name" ] || continue
  options[$name]="$opts"
  names+=("$name")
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

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The targets fuzz side by side; each writes its own log.
pids=()
for name in "${names[@]}"; do
  corpus=tests/fuzz/corpus/$name
  work=$out/corpus/$name
  crashes=$out/crashes/$name
  mkdir -p "$work" "$crashes"
  (
    set -e
    inputs=("$corpus"/*)
    if [ -e "${inputs[0]}" ]; then "$out/${name}_fuzz" "${inputs[@]}"; fi
    "$out/${name}_fuzz" ${options[$name]:-} -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$corpus"
  ) >"$out/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$') runs, no crash"
  else
    echo "fuzz $name: FAILED (log $out/$name.log, inputs in $out/crashes/$name/)"
    tail -n 40 "$out/$name.log"
    status=1
  fi
done
exit $status
