#!/usr/bin/env bash
# Sets everything up, then lets yarv compute all coefficients of the model from the small synthetic database.
# The run's files are left in build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

mkdir -p build/demo
cp build/databases/small/*.har examples/coefficients.cmf build/demo
cd build/demo
../yarv -cmf coefficients.cmf

echo "GDP by region, from build/demo/coefficients.cvl:"
PYTHONPATH=../../tools python3 -B -m header_array coefficients.cvl 0132
