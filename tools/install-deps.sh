#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the example need, only when missing.
set -euo pipefail
packages=(g++ cmake make libgtest-dev libbenchmark-dev time bc
  libcli11-dev nlohmann-json3-dev gemmi-dev tao-pegtl-dev libstb-dev zlib1g-dev
  python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-matplotlib python3-pytest
  python3-mdanalysis python3-pip python3-setuptools python3-wheel python3-venv
  clang libclang-rt-14-dev libopenmpi-dev openmpi-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
