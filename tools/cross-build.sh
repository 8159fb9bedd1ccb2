#!/usr/bin/env bash
# Installs what is missing and builds the program for another processor
# (today 64-bit ARM) into build-ARCH/, without tests, Python or Open MPI.
# The last line on stdout is the path of the program. Run it there, or here
# under qemu-user as tools/test-other-cpus.sh does:
#
#   tools/cross-build.sh aarch64
#   qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib build-aarch64/bin/varnholt --version
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: tools/cross-build.sh aarch64}
[[ $arch == aarch64 ]] || { echo "cross-build.sh: no cross build for '$arch' (there is: aarch64)" >&2; exit 2; }
bash tools/install-deps.sh --cross "$arch" >&2
cmake -S . -B "build-$arch" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$arch-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVARNHOLT_TESTS=OFF -DVARNHOLT_PYTHON=OFF -DVARNHOLT_BENCH=OFF -DVARNHOLT_MPI=OFF >&2
cmake --build "build-$arch" -j"$(nproc)" --target varnholt >&2
echo "$PWD/build-$arch/bin/varnholt"
