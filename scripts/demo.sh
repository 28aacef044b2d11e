#!/usr/bin/env bash
# Sets the machine up, builds the folding program (and nothing else) and runs
# it on the bundled example data (examples/run.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
TARGETS=tessarin bash "$root/scripts/build.sh"
exec bash "$root/examples/run.sh" "${BUILD_DIR:-$root/build}"
