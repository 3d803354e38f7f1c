#!/usr/bin/env bash
# Sets everything up, runs the demonstration, builds the rest (the tests and the benchmarks), and runs the whole
# test suite twice: on the release build, then with the fuzzers on a build with the address and undefined-behaviour
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/demo.sh
cmake --build build
ctest --test-dir build --parallel "$(nproc)" --output-on-failure --no-tests=error

# The sanitizer build runs several times slower: every time limit of its tests, ctest's and those inside the
# tests, is scaled by the time factor, and its heavy tests run on the smallest database that reaches what they
# test.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DYARV_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DYARV_TEST_TIME_FACTOR=3 -DYARV_TEST_SMALLEST_DATABASES=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --parallel "$(nproc)" --output-on-failure --no-tests=error
