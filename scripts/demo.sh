#!/usr/bin/env bash
# Sets everything up, then lets yarv simulate a tariff cut on the medium synthetic database by Gragg's method with
# 2, 4 and 6 steps and extrapolation, and lists its headline results. The run's files are left in build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh yarv model_files

rm -rf build/demo
mkdir -p build/demo
cp build/databases/medium/*.har examples/tariff_cut.cmf build/demo
cd build/demo
../yarv -cmf tariff_cut.cmf

echo
echo "Headline results of the tariff cut, from build/demo/tariff_cut.sl4 (percentage changes; welfare, the equivalent"
echo "variation, as a change in the units of the data):"
python3 -B ../../tools/solution_results.py tariff_cut.sl4 welfare gdp_volume
python3 -B ../../tools/solution_results.py tariff_cut.sl4 --largest 5 qxs
echo
echo "Solution file: build/demo/tariff_cut.sl4"
echo "Updated data:  build/demo/tariff_cut-updated.har"
echo "LOG:           build/demo/tariff_cut.log"
