#!/usr/bin/env bash
# Sets everything up, runs the demonstration, builds the rest (the tests and the benchmarks), and runs the whole
# test suite twice: on the release build, then with the fuzzers on a build with the address and undefined-behaviour
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/demo.sh
cmake --build build
ctest --test-dir build --parallel "$(nproc)" --output-on-failure --no-tests=error

cmake -S . -B build-sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DYARV_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build build-sanitize
ctest --test-dir build-sanitize --parallel "$(nproc)" --output-on-failure --no-tests=error
