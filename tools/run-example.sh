#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program on the bundled
# example: three real chains listed in examples/Source.ini, circles and spheres.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target varnholt
cd examples
printf '2\n2\n' | ../build/bin/varnholt
echo "Reports written below examples/results/."
