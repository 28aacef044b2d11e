#!/usr/bin/env bash
# Sets the machine up, builds, and runs the folding program on the bundled
# example data (examples/). Until the example data exist, shows the usage text.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
if [ -f "$root/examples/run.sh" ]; then
  exec bash "$root/examples/run.sh" "$build"
fi
echo "No example data yet; the program's usage:"
"$build/src/driver/tessarin" || true
