#!/usr/bin/env bash
# The dialogue program of an earlier commit and of the working tree side by
# side in one run, on the same chains: wall time of each (the best of REPEAT
# runs, alternating, so that both meet the same machine), peak memory, and
# whether every output byte agrees; for the working tree also the share of
# quadruples skipped, and of those skipped by whole balls of last atoms, and
# the nanoseconds per combination and core (wall time x threads / combinations).
#
#   bench/side_by_side.sh REVISION [sizes or files...]      default sizes: 300 500 1000
#   (a size without a chain in the data folder is made with its make_chains.py)
#   REPEAT=3 THREADS="1 8" FIT=2 bench/side_by_side.sh HEAD~1 300 ../shared/data/proteins/7cthA.dat
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
data="${VARNHOLT_BENCH_DATA:-$root/../shared/data/bench}"
revision=${1:?usage: side_by_side.sh REVISION [sizes or files...]}
shift
sizes=("$@")
((${#sizes[@]})) || sizes=(300 500 1000)
repeat=${REPEAT:-3}
read -r -a threadCounts <<<"${THREADS:-$(nproc)}"
fit=${FIT:-2}

scratch=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$scratch/old" >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT

git -C "$root" worktree add --detach "$scratch/old" "$revision" >/dev/null 2>&1
cmake -S "$scratch/old" -B "$scratch/old-build" -DCMAKE_BUILD_TYPE=Release -DVARNHOLT_TESTS=OFF >/dev/null
cmake --build "$scratch/old-build" -j"$(nproc)" --target varnholt >/dev/null
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target varnholt >/dev/null
old=$(find "$scratch/old-build" -type f -name varnholt -perm -u+x | head -1)
new="$scratch/varnholt-new"  # a copy: the build tree may change while this runs
cp "$root/build/bin/varnholt" "$new"

# run NAME BINARY FILE: runs in a fresh directory, prints "seconds peak_MiB"
run() {
  local name=$1 bin=$2 file=$3 dir="$scratch/run-$1"
  rm -rf "$dir"
  mkdir -p "$dir/source" "$dir"/results/{helix,whole}/{human,machine}
  cp "$file" "$dir/source/"
  local t0 t1 kib
  t0=$(date +%s.%N)
  (cd "$dir" && printf '1\n%s\n%s\n' "$(basename "$file")" "$fit" |
    env VARNHOLT_THREADS="$threads" VARNHOLT_STATS=1 /usr/bin/time -o "$scratch/$name.time" -f '%M' "$bin" \
      >"$dir/console.txt" 2>"$scratch/$name.stats")
  t1=$(date +%s.%N)
  kib=$(tail -1 "$scratch/$name.time")
  printf '%.2f %.1f' "$(echo "$t1 - $t0" | bc)" "$(echo "$kib / 1024" | bc -l)"
}

best() { printf '%s\n' "$@" | sort -g | head -1; }

printf '%-28s %8s %10s %10s %9s %9s %8s %10s %9s %9s %8s\n' chain threads "old s" "new s" "old MiB" "new MiB" "new/old" identical \
  "skipped" "by blocks" "ns/comb"
for what in "${sizes[@]}"; do
  if [[ -f $what ]]; then file=$what; else file="$data/$(printf 'rw%04d.dat' "$what")"; fi
  if [[ ! -f $file ]]; then  # a size the data folder lacks: made by its own generator
    mkdir -p "$scratch/chains"
    python3 "$data/make_chains.py" "$scratch/chains" --sizes "$what" >/dev/null
    file="$scratch/chains/$(basename "$file")"
  fi
  for threads in "${threadCounts[@]}"; do
  olds=() news=()
  for ((r = 0; r < repeat; r++)); do
    read -r s omem <<<"$(run old "$old" "$file")"
    olds+=("$s")
    read -r s nmem <<<"$(run new "$new" "$file")"
    news+=("$s")
  done
  o=$(best "${olds[@]}") n=$(best "${news[@]}")
  same=$(diff -r "$scratch/run-old" "$scratch/run-new" >/dev/null && echo yes || echo NO)
  # "... sphere sweep of N combinations, S skipped (X %; Y % by blocks)"
  shares=$(sed -n 's/.*sphere sweep of \([0-9]*\) combinations, .* skipped (\([0-9.]*\) %; \([0-9.]*\) % by blocks).*/\1 \2% \3%/p' "$scratch/new.stats")
  read -r combinations skipped byballs <<<"${shares:-0 - -}"
  perCombination=-
  ((combinations > 0)) && perCombination=$(printf '%.2f' "$(echo "$n * $threads * 10^9 / $combinations" | bc -l)")
  printf '%-28s %8s %10s %10s %9s %9s %8.3f %10s %9s %9s %8s\n' "$(basename "$file")" "$threads" "$o" "$n" "$omem" "$nmem" \
    "$(echo "$n / $o" | bc -l)" "$same" "$skipped" "$byballs" "$perCombination"
  done
done
