#!/usr/bin/env bash
# Runs under mpirun against one process: a mixed list of chains dealt out
# among 1, 2 and 4 processes, and one long chain with --split, each with
# threads per process so that processes x threads = the machine's cores.
# Prints wall seconds and checks that every report and the summary table
# (seconds aside) equal the single-process run's.
#
#   bench/mpi_scaling.sh [list|split|both]   (default: both)
#   SPLIT_CHAIN=FILE   the chain for --split (default: rw2000.dat)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shared="$root/../shared/data"
what=${1:-both}
cores=$(nproc)
split_chain=${SPLIT_CHAIN:-$shared/bench/rw2000.dat}

source "$(dirname "$0")/prelude.sh"
mpi=(mpirun --oversubscribe --bind-to none)
[ "$(id -u)" = 0 ] && mpi+=(--allow-run-as-root)

ls "$shared"/proteins/*.dat "$shared"/proteins/*.hlx \
  "$shared"/bench/rw0{100,200,300,500}.dat "$shared"/bench/rw1000.dat >"$scratch/list.txt"

# Wall seconds to two decimals.
seconds2() { printf '%.2f' "$(seconds "$@")"; }

# The summary without its seconds column, and every report file.
same_as_single() {
  local out=$1
  diff -r "$scratch/single" "$out" >/dev/null &&
    diff <(cut -f1-10 "$scratch/single.tsv") <(cut -f1-10 "$out.tsv") >/dev/null &&
    echo identical || echo DIFFERENT
}

run_case() {
  local name=$1
  shift
  local base
  base=$(seconds2 "$bin" run --quiet --threads "$cores" --out "$scratch/single" \
    --summary "$scratch/single.tsv" "$@")
  printf '%-8s %-22s %8s s  %s\n' "$name" "one process x $cores" "$base" ""
  for np in 1 2 4; do
    local threads=$((cores / np)) out="$scratch/np$np"
    rm -rf "$out"
    local t
    t=$(seconds2 "${mpi[@]}" -np "$np" "$bin" run --quiet --threads "$threads" --out "$out" \
      --summary "$out.tsv" "$@")
    printf '%-8s %-22s %8s s  %s\n' "$name" "$np processes x $threads" "$t" "$(same_as_single "$out")"
  done
  rm -rf "$scratch/single"
}

if [ "$what" = list ] || [ "$what" = both ]; then
  echo "mixed list: $(wc -l <"$scratch/list.txt") chains (real chains and rw0100 to rw1000)"
  run_case list --list "$scratch/list.txt"
fi
if [ "$what" = split ] || [ "$what" = both ]; then
  echo "one chain with --split: $(basename "$split_chain")"
  run_case split --split "$split_chain"
fi
