#!/usr/bin/env bash
# The whole program (circles and spheres, both runs, reports) on the long
# synthetic chains, the plain reference sweeps and the fast engine side by
# side in one run: wall time, peak memory, speed-up, and whether every output
# byte agrees.
#
#   bench/compare.sh [sizes or files...]   default: 100 200 300
#   bench/compare.sh ../shared/data/proteins/*.dat    (any coordinates files)
#   REFERENCE_UP_TO=300 THREADS="1 2 8" FIT=2 bench/compare.sh 500 1000
#
# The reference runs only up to REFERENCE_UP_TO atoms (it takes hours beyond).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
data="${VARNHOLT_BENCH_DATA:-$root/../shared/data/bench}"
reference_up_to=${REFERENCE_UP_TO:-300}
threads_list=${THREADS:-"1 2 $(nproc)"}
fit=${FIT:-2}
sizes=("$@")
((${#sizes[@]})) || sizes=(100 200 300)

source "$(dirname "$0")/prelude.sh"

# run NAME FILE ENV...: runs in a fresh directory, prints "seconds peak_MiB"
run() {
  local name=$1 file=$2
  shift 2
  local dir="$scratch/$name"
  rm -rf "$dir"
  mkdir -p "$dir/source" "$dir"/results/{helix,whole}/{human,machine}
  cp "$file" "$dir/source/"
  local t0 t1 kib
  t0=$(date +%s.%N)
  kib=$(cd "$dir" && printf '1\n%s\n%s\n' "$(basename "$file")" "$fit" |
    env VARNHOLT_STATS=1 "$@" /usr/bin/time -o "$dir/../$name.time" -f '%M' "$bin" 2>"$scratch/$name.stats" >"$dir/console.txt"
    tail -1 "$scratch/$name.time")
  t1=$(date +%s.%N)
  printf '%.2f %.1f' "$(echo "$t1 - $t0" | bc)" "$(echo "$kib / 1024" | bc -l)"
}

same() { diff -r "$scratch/$1" "$scratch/$2" >/dev/null && echo yes || echo NO; }

# The share of sphere quadruples the fast engine skipped (statistics run
# included: it reuses the first run's sweep).
skipped() {
  sed -n 's/.*sphere sweep of .* skipped (\([0-9.]*\) %.*/\1/p' "$scratch/$1.stats" | head -1
}

printf '%-7s %-10s %8s %10s %9s %9s %10s %9s\n' atoms engine threads seconds "peak MiB" speed-up identical skipped%
for what in "${sizes[@]}"; do
  if [[ -f $what ]]; then
    file=$what
    n=$(($(wc -l <"$file") - 8))
  else
    n=$what
    file="$data/$(printf 'rw%04d.dat' "$n")"
  fi
  ref=""
  if ((n <= reference_up_to)); then
    read -r ref rmem <<<"$(run ref "$file" VARNHOLT_ENGINE=reference)"
    printf '%-7s %-10s %8s %10s %9s %9s %10s %9s\n' "$n" reference 1 "$ref" "$rmem" 1.0 - -
  fi
  for t in $threads_list; do
    read -r sec mem <<<"$(run "fast$t" "$file" VARNHOLT_THREADS="$t")"
    ratio=-
    ident=-
    if [[ -n $ref ]]; then
      ratio=$(printf '%.1f' "$(echo "$ref / $sec" | bc -l)")
      ident=$(same ref "fast$t")
    fi
    printf '%-7s %-10s %8s %10s %9s %9s %10s %9s\n' "$n" fast "$t" "$sec" "$mem" "$ratio" "$ident" "$(skipped "fast$t")"
  done
done
