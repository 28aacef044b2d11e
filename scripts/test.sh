#!/usr/bin/env bash
# Sets the machine up (missing Debian packages), builds and runs every test.
# JOBS=n bounds both the build's parallel jobs and the tests run at once
# (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
bash "$root/scripts/setup.sh"
JOBS=$jobs bash "$root/scripts/build.sh"
cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$jobs"
