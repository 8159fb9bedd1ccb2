#!/usr/bin/env bash
# Instructions the 64-bit ARM build executes per quadruple of the sphere
# analysis, counted under qemu-aarch64 (time under emulation means little;
# the count is exact and repeatable). One thread; the sphere analysis is
# `--fit both` less `--fit circles` on the same chain.
#
#   bench/aarch64_instructions.sh [coordinates files...]     default: 1lcdA (51 atoms) and 4cupA (115)
#   VARNHOLT_KERNELS=... passes through to the program (the sets it names must be built for ARM)
#
# qemu-user here has no plugins: it logs each translated block once
# (in_asm) and each block it runs (exec, with nochain so that no run goes
# unlogged), and the count is the sum of the blocks' sizes over the runs.
# The log streams through a pipe: a few GB for a chain of 100 atoms.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
files=("$@")
((${#files[@]})) || files=("$root/examples/source/1lcdA.hlx" "$root/examples/source/4cupA.hlx")
program=$(bash "$root/tools/cross-build.sh" aarch64 2>/dev/null | tail -1)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# instructions FILE FIT: guest instructions of one run of the program.
instructions() {
  local file=$1 fit=$2 log=$scratch/log
  rm -f "$log"
  mkfifo "$log"
  awk '
    /^IN:/ { inblock = 1; n = 0; first = ""; next }
    inblock {
      if ($0 ~ /^0x/) { if (first == "") { first = substr($1, 3, length($1) - 3); sub(/^0+/, "", first) } n++; next }
      if (first != "") size[first] = n
      inblock = 0
    }
    /^Trace/ { split($4, a, "/"); pc = a[2]; sub(/^0+/, "", pc); total += size[pc] }
    END { printf "%.0f\n", total }' "$log" >"$scratch/count" &
  local reader=$!
  (cd "$scratch" && qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib -d in_asm,exec,nochain -D "$log" \
    "$program" run --quiet --threads 1 --fit "$fit" --out out "$file" >/dev/null)
  wait "$reader"
  cat "$scratch/count"
}

printf '%-12s %6s %14s %16s %14s\n' chain atoms quadruples "sphere instr." "per quadruple"
for file in "${files[@]}"; do
  file=$(realpath "$file")
  n=$(($(wc -l <"$file") - 8))
  circles=$(instructions "$file" circles)
  both=$(instructions "$file" both)
  quadruples=$((n * (n - 1) * (n - 2) * (n - 3) / 24))
  printf '%-12s %6d %14d %16d %14.1f\n' "$(basename "$file")" "$n" "$quadruples" "$((both - circles))" \
    "$(echo "($both - $circles) / $quadruples" | bc -l)"
done
