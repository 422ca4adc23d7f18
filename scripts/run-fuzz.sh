#!/usr/bin/env bash
# Runs every fuzz harness built in BUILD (default build-fuzz) for SECONDS each
# (default $FUZZ_SECONDS, else 60), one after the other, and prints one line per
# harness. Exits non-zero when any harness found a crash, a leak, a timeout or
# a sanitizer report; the reproducer and the log are named on its line.
#
#   scripts/run-fuzz.sh [BUILD [SECONDS [HARNESS...]]]
#
# Seeds come from fuzz/corpus/<harness>/ (and the test fixtures for the data
# file loader); they are copied into BUILD/fuzz-corpus/<harness>/, which keeps
# what the runs add, so the source tree is never written. A reproducer runs
# again with: BUILD/fuzz/fuzz_<harness> FILE
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_ARG=${1:-build-fuzz}
SECONDS_EACH=${2:-${FUZZ_SECONDS:-60}}
TIMEOUT=${FUZZ_TIMEOUT:-5}
shift $(( $# > 2 ? 2 : $# ))
BUILD=$(cd "$BUILD_ARG" 2>/dev/null && pwd) || { echo "run-fuzz: no build folder $BUILD_ARG" >&2; exit 2; }

extra_seeds() {
  case "$1" in
    datafile) echo "$ROOT/tests/fixtures/datafile" ;;
  esac
}

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for bin in "$BUILD"/fuzz/fuzz_*; do
    [ -x "$bin" ] && harnesses+=("$(basename "$bin" | sed 's/^fuzz_//')")
  done
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run-fuzz: no harnesses in $BUILD/fuzz (configure with -DCORVANE_FUZZ=ON)" >&2
  exit 2
fi

# Findings are fatal; leaks are looked for after every input.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

failed=0
for name in "${harnesses[@]}"; do
  bin="$BUILD/fuzz/fuzz_$name"
  corpus="$BUILD/fuzz-corpus/$name"
  findings="$BUILD/fuzz-findings/$name"
  log="$BUILD/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  for seeds in "$ROOT/fuzz/corpus/$name" $(extra_seeds "$name"); do
    [ -d "$seeds" ] && find "$seeds" -maxdepth 1 -type f ! -name '*.md' -exec cp -n {} "$corpus/" \;
  done
  dict=()
  [ -f "$ROOT/fuzz/$name.dict" ] && dict=("-dict=$ROOT/fuzz/$name.dict")

  "$bin" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT" -rss_limit_mb=2048 -detect_leaks=1 \
         -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "$corpus" >"$log" 2>&1
  rc=$?

  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  seeded=$(grep -E '^#[0-9]+[[:space:]]+INITED' "$log" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  units=$(ls "$corpus" | wc -l)
  line=$(printf '%-15s execs %9s  cov %5s (seeds %5s)  ft %6s  corpus %5s' \
         "$name" "${execs:--}" "${cov:--}" "${seeded:--}" "${ft:--}" "$units")
  if [ $rc -eq 0 ]; then
    echo "$line  ok"
  else
    failed=1
    what=$(grep -m1 -E '^(SUMMARY: |==[0-9]+== ?ERROR: )' "$log" | sed 's/^==[0-9]*== *//')
    [ -z "$what" ] && what="libFuzzer exited with $rc"
    artifact=$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | sed 's/Test unit written to //')
    echo "$line  FAILED: $what"
    echo "                reproducer: ${artifact:-none}  log: $log"
  fi
done
exit $failed
