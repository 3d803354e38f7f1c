#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the program need, then builds into build/.
# Safe to run again: only missing packages are installed.
#
# With no argument it builds everything (the program, its model files, the tests and the benchmarks); with target
# names it builds only those (scripts/demo.sh asks for the program and its model files alone).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build python3 # the program and its model files
  libgtest-dev libgmock-dev     # the tests
  clang libclang-rt-14-dev libomp-dev # the sanitizer build and the fuzzers
  libopenblas-dev libsuitesparse-dev  # BLAS of the sparse LU; BTF, and KLU and UMFPACK for its tests and benchmark
  python3-numpy python3-scipy         # the reference solver of the linear-system test
  python3-matplotlib                  # the charts of tools/solution_results.py
  parallel                            # the test of the recipe for batches of simulations
)

missing=()
for package in "${packages[@]}"; do
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  as_root=()
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
if (($#)); then
  cmake --build build --target "$@"
else
  cmake --build build
fi
