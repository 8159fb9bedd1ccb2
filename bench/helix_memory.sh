#!/usr/bin/env bash
# Peak memory of the circle analysis of ideal helices (100 degrees and 1.5 A
# a residue, radius 2.3 A), whose problem triples grow as N^3: 68.6 million
# at 3,000 atoms. `run` keeps their count and the first 10,000; the memory
# must stay that of the records. A size given as N:SECONDS is stopped
# (SIGINT) after that many seconds, for helices whose analysis takes long.
#
#   bench/helix_memory.sh [N[:SECONDS] ...]      default: 1000 3000 20000:60
set -euo pipefail
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 3000 20000:60)
source "$(dirname "$0")/prelude.sh"

printf '%8s %10s %10s %12s %s\n' atoms seconds "peak MiB" status "degenerate triples, or what was said"
for size in "${sizes[@]}"; do
  n=${size%%:*} limit=""
  [[ $size == *:* ]] && limit=${size#*:}
  python3 - "$n" "$scratch/helix$n.dat" <<'EOF'
import math, sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as f:
    f.write("Atom cartesian coordinates from PDB\n\n\nAtom type  : CA \nResolution [A] : 0.00\n\n\n\n")
    for k in range(1, n + 1):
        a = math.radians(100 * k)
        f.write("%5d%10.3f%10.3f%10.3f%9d%6d%c\n" % (k % 100000, 2.3 * math.cos(a), 2.3 * math.sin(a), 1.5 * k, k, k % 100000, "G"))
EOF
  t0=$(date +%s.%N)
  set +e
  if [[ -n $limit ]]; then
    timeout -s INT "$limit" /usr/bin/time -o "$scratch/time" -f '%M' "$bin" run --quiet --fit circles --json \
      --out "$scratch/out" "$scratch/helix$n.dat" 2>"$scratch/err"
  else
    /usr/bin/time -o "$scratch/time" -f '%M' "$bin" run --quiet --fit circles --json --out "$scratch/out" \
      "$scratch/helix$n.dat" 2>"$scratch/err"
  fi
  status=$?
  set -e
  t1=$(date +%s.%N)
  note=$(python3 -c "
import json, sys
try:
    print(json.load(open('$scratch/out/whole/json/helix$n.cir.json'))['counts']['degenerate'], 'degenerate')
except Exception:
    print(open('$scratch/err').read().strip().replace('\n', ' ')[:100])")
  printf '%8d %10.1f %10.1f %12s %s\n' "$n" "$(echo "$t1 - $t0" | bc)" \
    "$(echo "$(grep -E '^[0-9]+$' "$scratch/time" | tail -1) / 1024" | bc -l)" "$status" "$note"
  rm -rf "$scratch/out"
done
