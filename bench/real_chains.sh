#!/usr/bin/env bash
# The working tree side by side with an earlier commit on real protein chains
# (the coordinates files of the data folder and chains of its structure files,
# converted for the dialogue) at 1 and 8 threads, then on the synthetic
# random walks at 8: times, identical outputs, skipped shares, ns/combination.
#
#   bench/real_chains.sh REVISION          e.g. bench/real_chains.sh 4a4eab5
#   WALKS="500 1000" REPEAT=3 bench/real_chains.sh HEAD~3
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shared="${VARNHOLT_SHARED_DATA:-$root/../shared/data}"
revision=${1:?usage: real_chains.sh REVISION}

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target varnholt >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Structure chains as coordinates files: 1ncb chains N, H, L and 1o1z chain A.
"$root/build/bin/varnholt" convert "$shared/structures/1ncb.cif.gz" --chain N --chain H --chain L -o "$scratch" >/dev/null
"$root/build/bin/varnholt" convert "$shared/structures/1o1z.pdb.gz" --chain A -o "$scratch" >/dev/null
chains=("$scratch"/*.dat "$shared"/proteins/{1gbtA,7gsaA,7cthA}.dat "$shared"/proteins/4cupA.hlx)

THREADS="1 8" "$root/bench/side_by_side.sh" "$revision" "${chains[@]}"
read -r -a walks <<<"${WALKS:-500 1000 2000}"
THREADS=8 "$root/bench/side_by_side.sh" "$revision" "${walks[@]}" | tail -n +2
