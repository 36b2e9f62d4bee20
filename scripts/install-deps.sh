#!/usr/bin/env bash
# Installs the build and test dependencies from Debian's packages.
# Idempotent: only packages that are missing are installed. Run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config python3
  llvm-22-dev llvm-22-tools clang-22 libclang-22-dev libclang-cpp22-dev libclang-rt-22-dev
  llvm-15-dev libllvmspirvlib-15-dev
  libtbb-dev libhwloc-dev libprotobuf-dev protobuf-compiler zlib1g-dev libzstd-dev libsleef-dev
  opencl-c-headers opencl-clhpp-headers ocl-icd-opencl-dev clinfo
  libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}; run as root to install them" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y --no-install-recommends "${missing[@]}"
