#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program on the bundled
# examples: the dialogue on three real chains listed in examples/Source.ini
# (circles and spheres), then the command line on a structure file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target varnholt
cd examples
printf '2\n2\n' | ../build/bin/varnholt
echo "Reports written below examples/results/."
../build/bin/varnholt run --json --summary summary.tsv --out results-run structures/1k6p.cif.gz
echo "Reports, JSON files and examples/summary.tsv of 1k6p written below examples/results-run/."
