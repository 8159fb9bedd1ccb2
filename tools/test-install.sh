#!/usr/bin/env bash
# The project as its users install it, checked against the build tree's
# program: `cmake --install` into a temporary prefix, two programs outside
# the tree built on it (find_package, pkg-config), the `varnholt` command of
# `pip install` in a fresh venv, and the Debian package of `cpack -G DEB`
# (installed, run and removed again when CI=true: it changes the system).
#
#   tools/test-install.sh [BUILD_DIR]      default: build (configured and built)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")
native="$build/bin/varnholt"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "test-install: $*" >&2; exit 1; }

coordinates=examples/source/4cupA.hlx
structure=examples/structures/1k6p.cif.gz
# The sphere thickness the program reports for the coordinates file and
# for chain B of the structure file (the summary table's seventh column).
"$native" run --quiet --summary "$scratch/table.tsv" --out "$scratch/native" "$coordinates" "$structure" >/dev/null
expected=$(awk -F'\t' '$6 == "spheres" && ($1 ~ /4cupA/ || $4 == "B") {print $7}' "$scratch/table.tsv")
[[ $(wc -l <<<"$expected") -eq 2 ]] || fail "no thickness in the program's table"

echo "== cmake --install"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for f in bin/varnholt include/varnholt/analysis.hpp include/varnholt/version.hpp lib/cmake/varnholt/varnholtConfig.cmake \
  lib/cmake/varnholt/varnholtConfigVersion.cmake lib/pkgconfig/varnholt.pc share/man/man1/varnholt.1 \
  share/doc/varnholt/README.md; do
  [[ -f $scratch/prefix/$f ]] || fail "cmake --install made no $f"
done

echo "== a consumer with find_package"
cmake -S tests/consumer -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/consumer" >/dev/null
got=$(printf '%s\n' "$("$scratch/consumer/thickness" "$coordinates")" "$("$scratch/consumer/thickness" "$structure" B)")
[[ $got == "$expected" ]] || fail "find_package consumer: thickness $got, the program's $expected"
echo "$got" | paste -sd' '

echo "== a consumer with pkg-config"
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -o "$scratch/thickness-pc" tests/consumer/thickness.cpp \
  $(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs varnholt)
got=$("$scratch/thickness-pc" "$coordinates")
[[ $got == "$(head -1 <<<"$expected")" ]] || fail "pkg-config consumer: thickness $got, the program's $expected"
echo "$got"

echo "== the command of pip install, in a fresh venv"
# Debian's python3, which has numpy, setuptools and wheel (as the build uses).
python=/usr/bin/python3
[[ -x $python ]] || python=python3
"$python" -m venv --system-site-packages "$scratch/venv"
# A copy of the sources (without the build folders and git's): pip's build
# leaves its folders beside them.
mkdir "$scratch/src"
tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$scratch/src"
"$scratch/venv/bin/pip" install --quiet --no-build-isolation --no-deps --no-index "$scratch/src" >"$scratch/pip.log" 2>&1 ||
  { tail -20 "$scratch/pip.log" >&2; fail "pip install failed"; }
(cd "$scratch" && "$scratch/venv/bin/varnholt" run --quiet --json --out "$scratch/pip" "$root/$coordinates" "$root/$structure")
(cd "$scratch" && "$native" run --quiet --json --out "$scratch/native-json" "$root/$coordinates" "$root/$structure")
diff -r "$scratch/native-json" "$scratch/pip" >/dev/null || fail "the reports of pip's varnholt differ from $native's"
"$scratch/venv/bin/varnholt" --version | head -1

echo "== cpack -G DEB"
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { tail -20 "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$build"/varnholt_*.deb)
dpkg-deb -c "$deb" >"$scratch/contents"
grep -q '/usr/bin/varnholt$' "$scratch/contents" || fail "$deb holds no /usr/bin/varnholt"
dpkg-deb -f "$deb" Package Version Architecture Depends
if [[ ${CI:-} == true ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
  (cd "$scratch" && /usr/bin/varnholt run --quiet --out "$scratch/deb" "$root/$coordinates" "$root/$structure")
  diff -r "$scratch/native" "$scratch/deb" >/dev/null || fail "the package's program reports otherwise than $native"
  man -w varnholt >/dev/null || fail "man finds no page of the installed package"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq varnholt >/dev/null
  [[ ! -e /usr/bin/varnholt ]] || fail "removing the package left /usr/bin/varnholt"
  echo "installed, ran, found its manual page, removed"
fi
echo "test-install: all held"
