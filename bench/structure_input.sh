#!/usr/bin/env bash
# What reading a structure file adds to a run: `varnholt run` on one chain of
# a structure file against the same chain converted to a coordinates file,
# circles and spheres, alternating, REPEAT times each; prints the mean wall
# times and the share the structure input adds.
#
#   bench/structure_input.sh [STRUCTURE CHAIN ...]
#   default: the 389-residue chain N of 1ncb (gzipped mmCIF) and the 226-residue chain A of 1o1z (gzipped PDB)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shared="${VARNHOLT_STRUCTURES:-$root/../shared/data/structures}"
repeat=${REPEAT:-5}
args=("$@")
((${#args[@]})) || args=("$shared/1ncb.cif.gz" N "$shared/1o1z.pdb.gz" A)

source "$(dirname "$0")/prelude.sh"

printf '%-22s %6s %8s %14s %14s %9s\n' structure chain atoms "coordinates s" "structure s" "added"
for ((a = 0; a < ${#args[@]}; a += 2)); do
  structure=${args[a]} chain=${args[a + 1]}
  "$bin" convert "$structure" --chain "$chain" -o "$scratch/chain.dat"
  atoms=$(($(wc -l <"$scratch/chain.dat") - 8))
  sumc=0 sums=0
  for ((r = 0; r < repeat; r++)); do
    sumc=$(echo "$sumc + $(seconds "$bin" run --quiet --out "$scratch/c" "$scratch/chain.dat")" | bc -l)
    sums=$(echo "$sums + $(seconds "$bin" run --quiet --out "$scratch/s" --chain "$chain" "$structure")" | bc -l)
  done
  c=$(echo "$sumc / $repeat" | bc -l) s=$(echo "$sums / $repeat" | bc -l)
  printf '%-22s %6s %8d %14.3f %14.3f %8.1f%%\n' "$(basename "$structure")" "$chain" "$atoms" "$c" "$s" \
    "$(echo "100 * ($s - $c) / $c" | bc -l)"
done
