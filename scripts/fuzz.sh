#!/usr/bin/env bash
# Exploratory fuzzing, outside the tests: runs each libFuzzer target for
# SECONDS (300 unless given) from its committed corpus, at most
# ALTAI_FUZZ_JOBS targets at once (2 unless set), then prints per target the
# inputs executed, the failing inputs found with what failed, and the number
# of slow ones (over 10 s, no failure). Name targets after SECONDS to
# fuzz only those (fen_fuzz ini_fuzz gmz_fuzz pdn_fuzz dxp_fuzz book_fuzz
# egdb_fuzz suite_fuzz).
#
# The targets come from the build folder (./build unless ALTAI_BUILD_DIR
# names another; build it first with the tests and clang). New inputs go to
# <build>/fuzz-explore/<target>/corpus, failing ones to
# <build>/fuzz-explore/<target>/; a failing input belongs in the target's
# committed corpus together with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$(cd "${ALTAI_BUILD_DIR:-build}" && pwd)"
seconds="${1:-300}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
shift || true

# Target, committed corpus, longest input: as the tests run them.
declare -A seeds=(
  [fen_fuzz]=corpus [ini_fuzz]=corpus_text [gmz_fuzz]=corpus_gmz [pdn_fuzz]=corpus_pdn
  [dxp_fuzz]=corpus_dxp [book_fuzz]=corpus_book [egdb_fuzz]=corpus_egdb
  [suite_fuzz]=corpus_suite
)
declare -A max_len=(
  [fen_fuzz]=512 [ini_fuzz]=1024 [gmz_fuzz]=7300 [pdn_fuzz]=4096 [dxp_fuzz]=1024
  [book_fuzz]=4096 [egdb_fuzz]=4096 [suite_fuzz]=1024
)
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  targets=(fen_fuzz ini_fuzz gmz_fuzz pdn_fuzz dxp_fuzz book_fuzz egdb_fuzz suite_fuzz)
fi
for t in "${targets[@]}"; do
  if [ -z "${seeds[$t]:-}" ]; then
    echo "fuzz.sh: no target $t" >&2
    exit 2
  fi
  if [ ! -x "$build/tests/fuzz/project/$t" ]; then
    echo "fuzz.sh: $build/tests/fuzz/project/$t is not built (clang and libclang-rt needed)" >&2
    exit 1
  fi
done

out="$build/fuzz-explore"
run_one() {
  local t="$1" dir="$out/$1"
  mkdir -p "$dir/corpus"
  # Each run starts from a new seed; its time limit is the budget.
  "$build/tests/fuzz/project/$t" -max_total_time="$seconds" -timeout=60 \
    -max_len="${max_len[$t]}" -print_final_stats=1 -artifact_prefix="$dir/" \
    "$dir/corpus" "$root/tests/fuzz/${seeds[$t]}" >"$dir/log.txt" 2>&1 || true
}
jobs="${ALTAI_FUZZ_JOBS:-2}"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait

status=0
for t in "${targets[@]}"; do
  dir="$out/$t"
  runs="$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$dir/log.txt" | grep -o '[0-9]*$' || true)"
  found=()
  for f in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
    [ -e "$f" ] && found+=("$f")
  done
  # Units over 10 s are kept but are no failure: on a busy machine the clock
  # can pass them over any input.
  slow=0
  for f in "$dir"/slow-unit-*; do [ -e "$f" ] && slow=$((slow + 1)); done
  printf '%-11s %10s inputs executed, %d failing, %d slow\n' "$t" "${runs:-?}" "${#found[@]}" "$slow"
  # What went wrong, as the target or a sanitizer said it.
  if [ "${#found[@]}" -gt 0 ]; then
    grep -m1 -E 'check failed|Assertion failed|runtime error|ERROR: ' "$dir/log.txt" | sed 's/^/    /' || true
  fi
  for f in "${found[@]}"; do echo "    $f"; done
  if [ "${#found[@]}" -gt 0 ] || [ -z "$runs" ]; then status=1; fi
done
exit "$status"
