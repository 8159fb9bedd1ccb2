#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the example need, only when missing.
#
#   tools/install-deps.sh                    the build, the tests and the example
#   tools/install-deps.sh --emulation        also qemu-user 10 (the runs on other CPUs)
#   tools/install-deps.sh --cross aarch64    also the aarch64 cross compiler, its :arm64 libraries and qemu-user
set -euo pipefail
emulation=0 cross=""
while (($#)); do
  case $1 in
    --emulation) emulation=1 ;;
    --cross) cross=${2:?--cross takes an architecture (aarch64)}; emulation=1; shift ;;
    *) echo "install-deps.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[[ -z $cross || $cross == aarch64 ]] || { echo "install-deps.sh: no cross build for '$cross' (there is: aarch64)" >&2; exit 2; }

packages=(g++ cmake make libgtest-dev libbenchmark-dev time bc
  libcli11-dev nlohmann-json3-dev gemmi-dev tao-pegtl-dev libstb-dev zlib1g-dev
  python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-matplotlib python3-pytest
  python3-mdanalysis python3-pip python3-setuptools python3-wheel python3-venv pkgconf dpkg-dev file man-db
  clang libclang-rt-14-dev libopenmpi-dev openmpi-bin)
# The cross build: the compiler, and the libraries that are not header-only
# for the target (the header-only ones serve every architecture).
[[ $cross == aarch64 ]] && packages+=(g++-aarch64-linux-gnu zlib1g-dev:arm64)

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
qemu_major() { dpkg-query -W -f='${Version}' qemu-user 2>/dev/null | sed -E 's/^[0-9]+://; s/[.].*//'; }

refresh=0
if [[ $cross == aarch64 ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  refresh=1
fi
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
# qemu-user 10 or later: Debian 12's own 7.2 gives every lane of an AVX2
# masked gather the first element, which would fail the emulated runs for
# reasons of its own. On Debian 12 it comes from bookworm-backports, and
# nothing else is taken from there.
if ((emulation)) && { ! installed qemu-user || (($(qemu_major) < 10)); }; then
  if [[ $(. /etc/os-release && echo "${VERSION_CODENAME:-}") == bookworm ]]; then
    if ! grep -rqs "bookworm-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
      printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" "Suites: bookworm-backports" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        $sudo tee /etc/apt/sources.list.d/bookworm-backports.sources >/dev/null
    fi
    missing+=(qemu-user/bookworm-backports)
  else
    missing+=(qemu-user)
  fi
fi
if ((${#missing[@]})); then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
elif ((refresh)); then
  $sudo apt-get update
fi
if ((emulation)) && (($(qemu_major) < 10)); then
  echo "install-deps.sh: qemu-user $(dpkg-query -W -f='${Version}' qemu-user) is older than 10, whose AVX2 emulation the CPU tests need" >&2
  exit 1
fi
