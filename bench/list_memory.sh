#!/usr/bin/env bash
# Peak memory of `varnholt run --list` over lists of one small chain repeated
# 1 000 and 100 000 times (or the counts given): it must stay flat.
#
#   bench/list_memory.sh [COUNT ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
counts=("$@")
((${#counts[@]})) || counts=(1000 100000)
source "$(dirname "$0")/prelude.sh"
cp "$root/tests/data/five.dat" "$scratch/five.dat"

printf '%10s %12s %12s %14s\n' entries seconds "peak MiB" "summary rows"
for n in "${counts[@]}"; do
  awk -v n="$n" -v f="$scratch/five.dat" 'BEGIN { for (i = 0; i < n; i++) print f }' >"$scratch/list.txt"
  t0=$(date +%s.%N)
  /usr/bin/time -o "$scratch/time" -f '%M' "$bin" run --quiet --list "$scratch/list.txt" --out "$scratch/out" \
    --summary "$scratch/summary.tsv"
  t1=$(date +%s.%N)
  printf '%10d %12.1f %12.1f %14d\n' "$n" "$(echo "$t1 - $t0" | bc)" "$(echo "$(tail -1 "$scratch/time") / 1024" | bc -l)" \
    "$(($(wc -l <"$scratch/summary.tsv") - 1))"
done
