#!/usr/bin/env bash
# Builds the readers' fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each on its corpus.
#
#   scripts/fuzz.sh [target...]      every target of fuzz/targets.txt by default
#
# Without a target named, the same build also folds the example with every
# energy term a configuration key creates (seed 1, a short annealing) and
# runs the scoring, DOPE and potential tests: no fuzz target scores a
# conformation, and GCC's sanitizers miss what clang's flag in the terms
# (a packed DOPE row read past its first 64-byte line).
#
# FUZZ_SECONDS=n   seconds per target (default 5); FUZZ_PARALLEL=n targets at
# once (default half the cores); BUILD_DIR, JOBS as for build.sh.
# The corpus a run grows stays in <build>/corpus/<target>/; a crash, leak,
# hang or sanitizer report leaves its input in <build>/findings/ and the
# script exits 1. Seeds come from the files targets.txt names and from
# fuzz/corpus/<target>/ (kept inputs, among them every input that once found
# a fault).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-5}
cores=$(nproc 2>/dev/null || echo 2)
parallel=${FUZZ_PARALLEL:-$(( cores > 1 ? cores / 2 : 1 ))}

declare -A seeds
names=()
while read -r name globs; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  names+=("$name")
  seeds[$name]=$globs
done < "$root/fuzz/targets.txt"
if (( $# > 0 )); then
  for t in "$@"; do
    [[ -n "${seeds[$t]+x}" ]] || { echo "fuzz.sh: no target '$t' in fuzz/targets.txt" >&2; exit 2; }
  done
  names=("$@")
fi

fold_tests=(scoring/test_scoring dope/test_dope potentials/test_potentials)
targets=(fuzz_targets tessarin)
for t in "${fold_tests[@]}"; do targets+=("${t#*/}"); done
if (( $# > 0 )); then
  targets=()
  for t in "${names[@]}"; do targets+=("fuzz_$t"); done
fi
BUILD_DIR="$build" BUILD_TYPE=RelWithDebInfo TARGETS="${targets[*]}" bash "$root/scripts/build.sh" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTESSARIN_FUZZ=ON \
  -DTESSARIN_BUILD_TESTS=ON -DTESSARIN_BUILD_BENCH=OFF

mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp:print_suppressions=0
export BALL_DATA_PATH=${BALL_DATA_PATH:-/usr/share/BALL-1.5}

run_one() {
  local name=$1 corpus="$build/corpus/$1" kept="$root/fuzz/corpus/$1" glob file
  mkdir -p "$corpus" "$kept"
  (cd "$root" && for glob in ${seeds[$name]}; do
     for file in $glob; do [[ -f "$file" ]] && cp -n "$file" "$corpus/seed-$(basename "$file")"; done
   done)
  # Large tables are cut to 64 kB: their records repeat, and mutation
  # slows down with the input's length.
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
    "$corpus" "$kept" > "$build/logs/$name.log" 2>&1 && echo 0 > "$build/logs/$name.rc" || echo 1 > "$build/logs/$name.rc"
}

# The example folded with every term a key creates, under the sanitizers:
# the full-energy configuration with a weight for each key it leaves out
# (the keys as src/driver/Constants.h names them) and annealing steps of 25
# moves; then the term tests. Its log is <build>/logs/fold.log.
fold_and_term_tests() {
  local work log="$build/logs/fold.log" key t
  work=$(mktemp -d "$build/fold.XXXXXX")
  sed 's/^ANNEAL_STEPS *=.*/ANNEAL_STEPS = 25/' "$root/examples/tessarin-full.conf" > "$work/all-terms.conf"
  for key in $(grep -o '"ENERGY_WEIGHT_[A-Za-z0-9_]\+"' "$root/src/driver/Constants.h" | tr -d '"'); do
    grep -q "^$key *=" "$work/all-terms.conf" || echo "$key = 1" >> "$work/all-terms.conf"
  done
  mkdir "$work/out"
  local rc=0
  {
    (cd "$root/examples" && "$build/src/driver/tessarin" -r 1 -a MCMC -s 1 -f "$work/all-terms.conf" -o "$work/out" 2sdf) &&
      [[ $(ls "$work/out" | wc -l) == 2 ]] || rc=1
    for t in "${fold_tests[@]}"; do "$build/tests/$t" --gtest_brief=1 || rc=1; done
  } > "$log" 2>&1
  rm -rf "$work"
  return $rc
}

if (( $# == 0 )); then
  rm -f "$build/logs/fold.rc"
  ( fold_and_term_tests && echo 0 || echo 1 ) > "$build/logs/fold.rc" &
fi
for name in "${names[@]}"; do
  while (( $(jobs -rp | wc -l) >= parallel )); do sleep 0.2; done
  rm -f "$build/logs/$name.rc"
  run_one "$name" &
done
wait
status=0
if (( $# == 0 )); then
  if [[ "$(cat "$build/logs/fold.rc")" == 0 ]]; then
    echo "fold and term tests: clean"
  else
    echo "fold and term tests: FOUND (see $build/logs/fold.log)"
    status=1
  fi
fi
printf '%-20s %10s %8s %8s  %s\n' target executions cov ft result
for name in "${names[@]}"; do
  result=clean
  log="$build/logs/$name.log"
  [[ "$(cat "$build/logs/$name.rc" 2>/dev/null)" == 0 ]] || { result="FOUND (see $log)"; status=1; }
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  printf '%-20s %10s %8s %8s  %s\n' "$name" "${execs:--}" "${cov:--}" "${ft:--}" "$result"
done
exit $status
