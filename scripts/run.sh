#!/usr/bin/env bash
# The main job: installs what is missing, builds, makes a sample book and shows its trial balance,
# its journal and its depreciation with kivtool. The book is written to out/sample.kiv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build
mkdir -p out
tool=build/bin/kivtool
"$tool" sample out/sample.kiv --slips 200 --seed 1
"$tool" check out/sample.kiv
"$tool" balance out/sample.kiv
"$tool" depreciation out/sample.kiv
echo "Sample book: out/sample.kiv (try: $tool tree out/sample.kiv | head)"
