#!/usr/bin/env bash
# Times tavsim writing a class pack (one scenario per student and the marking key) for a roster
# of 10,000 students, as a whole process: preparing every student (each key line runs the
# student's preparation to rest), writing the files, the one flush and the folder's rename.
# Reports the wall-clock and CPU seconds and the CPU time per student.
# Usage: bench/class_pack.sh [build-dir] [students]   (a Release build)
set -euo pipefail
build=${1:-build}
students=${2:-10000}
tavsim=$build/tools/tavsim
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf 'title=Identify the unknown drug\nstim=nerve\nunknown=random\nvariation=student\n' \
  >"$out/class.tavs"
python3 -c "
for i in range($students):
    print(f'Student number {i}')" >"$out/roster.txt"

TIMEFORMAT='%R %U %S'
times=$( { time "$tavsim" --class "$out/class.tavs" --roster "$out/roster.txt" \
  --out-dir "$out/pack" >/dev/null; } 2>&1 )
python3 - "$students" $times <<'PY'
import sys
students, real, user, system = int(sys.argv[1]), *map(float, sys.argv[2:5])
print(f"class pack of {students} students: {real:.1f} s wall clock, {user + system:.1f} s CPU")
print(f"CPU per student: {(user + system) / students * 1000:.2f} ms")
PY
