#!/usr/bin/env bash
# Times the whole program on the long synthetic chains: one file each, in a
# scratch working directory. Usage: bench/run.sh [circles|spheres] [sizes...]
# (default: circles for 300 and 1000 atoms, spheres for 100, 200, 300).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
data="${VARNHOLT_BENCH_DATA:-$root/../shared/data/bench}"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target varnholt >/dev/null
bin="$root/build/bin/varnholt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/source" "$work"/results/{helix,whole}/{human,machine}

# Prints: analysis, atoms, wall seconds, peak resident memory in MiB.
time_one() {
  local fit=$1 n=$2 file
  file=$(printf 'rw%04d.dat' "$n")
  cp "$data/$file" "$work/source/"
  local t0 t1 rss
  t0=$(date +%s.%N)
  rss=$(cd "$work" && printf '1\n%s\n%s\n' "$file" "$fit" | /usr/bin/time -f '%M' "$bin" 2>&1 >/dev/null | tail -1)
  t1=$(date +%s.%N)
  printf '%-8s %6d atoms  %9.2f s  %7.1f MiB\n' "$([[ $fit == 2 ]] && echo spheres || echo circles)" "$n" \
    "$(echo "$t1 - $t0" | bc)" "$(echo "$rss / 1024" | bc -l)"
}

what=${1:-all}
shift || true
sizes=("$@")
case $what in
  circles) ((${#sizes[@]})) || sizes=(300 1000); for n in "${sizes[@]}"; do time_one 1 "$n"; done ;;
  spheres) ((${#sizes[@]})) || sizes=(100 200 300); for n in "${sizes[@]}"; do time_one 2 "$n"; done ;;
  all) for n in 300 1000; do time_one 1 "$n"; done; for n in 100 200 300; do time_one 2 "$n"; done ;;
esac
