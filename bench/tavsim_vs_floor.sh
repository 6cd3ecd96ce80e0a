#!/usr/bin/env bash
# Times tavsim recording 2000 nerve sweeps into an experiment file, as a whole process, and
# compares it with the floor: 2000 sweeps x 1050 steps at the exponential floor's ns per step.
# Usage: bench/tavsim_vs_floor.sh [build-dir]   (a Release build with -DTAV_BENCH=ON)
set -euo pipefail
build=${1:-build}
tavsim=$build/tools/tavsim
bench=$build/bench/bench_simulation
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$bench" --benchmark_filter='BM_ExpFloor/0$' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$out/floor.json" 2>/dev/null
floor_ns=$(python3 -c "
import json
runs = json.load(open('$out/floor.json'))['benchmarks']
print(next(r['ns_per_step'] for r in runs if r['aggregate_name'] == 'median'))")

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 2 --runs 10 --export-json "$out/t.json" \
    "$tavsim --stim nerve --sweeps 2000 --out $out/x.tav" >/dev/null
  seconds=$(python3 -c "import json; print(json.load(open('$out/t.json'))['results'][0]['median'])")
else
  start=$(date +%s.%N)
  "$tavsim" --stim nerve --sweeps 2000 --out "$out/x.tav"
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
fi
python3 - "$floor_ns" "$seconds" <<'PY'
import sys
floor_ns, seconds = float(sys.argv[1]), float(sys.argv[2])
floor_s = floor_ns * 2000 * 1050 * 1e-9
print(f"tavsim, 2000 nerve sweeps to a file: {seconds * 1000:.1f} ms")
print(f"floor, 2000 x 1050 steps at {floor_ns:.1f} ns: {floor_s * 1000:.1f} ms")
print(f"ratio: {seconds / floor_s:.2f}")
PY
