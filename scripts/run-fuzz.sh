#!/usr/bin/env bash
# Builds the fuzz targets with clang, with the whole tree instrumented
# (coverage, AddressSanitizer, UndefinedBehaviorSanitizer), and runs every
# target for FUZZ_SECONDS seconds (default 5) on its seed corpus: the files
# in fuzz/corpus/<target>/ and the test fixtures fuzz/seeds.txt names for it.
# FUZZ_JOBS targets run at once (default: the number of cores). FUZZ_SEED
# seeds libFuzzer's choices (default 1, so that a run of make test tries the
# same inputs on every machine; 0 picks a new seed each run). Prints one
# line a target with the executions and the edges covered (libFuzzer's cov:
# figure); an input that fails a target is kept in $FUZZ_BUILD/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-5}
jobs=${FUZZ_JOBS:-$(nproc)}
seed=${FUZZ_SEED:-1}
build=${FUZZ_BUILD:-build-fuzz}
ls fuzz/*_fuzz.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGALEVIEW_FUZZ=ON \
  -DGALEVIEW_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
# Absolute: the targets that run door routines work in a scratch directory of their own.
findings="$(cd "$build" && pwd)/findings"
mkdir -p "$findings"
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT

# One target: its corpus gathered into a scratch folder, then a bounded run.
fuzz_one() {
  local name=$1 work="$runs/$1"
  mkdir -p "$work/corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name"/. "$work/corpus"/
  local seeds
  seeds=$(awk -v t="$name" '$1 == t { $1 = ""; print }' fuzz/seeds.txt 2>/dev/null || true)
  for f in $seeds; do [ -f "$f" ] && cp "$f" "$work/corpus/seed-$(basename "$f")"; done
  if "$build/fuzz/$name" -seed="$seed" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/$name-" "$work/corpus" >"$work/log" 2>&1; then
    echo ok >"$work/result"
  else
    echo failed >"$work/result"
  fi
}

names=()
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$name" &
done
wait

status=0
echo "fuzz: ${#names[@]} targets, ${seconds}s each, $jobs at a time"
for name in "${names[@]}"; do
  log="$runs/$name/log"
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  execs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$done_line")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$done_line")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$done_line")
  if [ "$(cat "$runs/$name/result")" = ok ]; then
    printf 'fuzz: %-26s ok  %10s runs  cov: %5s  ft: %6s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}"
  else
    printf 'fuzz: %-26s FAILED  (input kept in %s)\n' "$name" "$findings"
    tail -40 "$log"
    status=1
  fi
done
exit $status
