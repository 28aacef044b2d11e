#!/usr/bin/env bash
# Regenerates the derived example data (scripts/derive_bbq_tables.py,
# scripts/derive_example_data.py, scripts/derive_tables.py and
# scripts/derive_templates.py) into a scratch folder, runs the held-out check
# (scripts/heldout_check.py) on it, and compares every file and the check's
# report byte for byte with the ones committed under examples/. The full
# energy's weights fold the fitting chains with the program (JOBS searches
# side by side, default one per core): with JOBS=4 on 8 cores other jobs
# shared (load 6 to 8), 10.5 to 12.5 minutes measured.
#   bash scripts/check_example_data.sh [BUILD_DIR]     (default build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
cnftrain="$build/tools/cnftrain/cnftrain"
tables="$build/tools/tables/tables"
tessarin="$build/src/driver/tessarin"
# Built (or brought up to date) every time: the scripts call subcommands of the tables tool.
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target cnftrain tables tessarin >/dev/null
# The scripts need Debian's gemmi and scipy, under Debian's own python3 even
# where a version manager puts another python3 first on the PATH.
python=${PYTHON:-}
for candidate in /usr/bin/python3 python3; do
  if [ -z "$python" ] && "$candidate" -c 'import gemmi, scipy.stats' 2>/dev/null; then python=$candidate; fi
done
if [ -z "$python" ]; then
  echo "check_example_data: no python3 imports gemmi and scipy (Debian packages python3-gemmi, python3-scipy)" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$python" "$root/scripts/derive_bbq_tables.py" --out "$scratch/config"
"$python" "$root/scripts/derive_example_data.py" --cnftrain "$cnftrain" --out "$scratch"
# The energy tables are derived on chains assembled with the regenerated BBQ
# table and the hand-written basins.
cp "$root/examples/config/RamaTypology.par" "$scratch/config/"
"$python" "$root/scripts/derive_tables.py" --tables "$tables" --tessarin "$tessarin" --assembly "$scratch/config" \
  --out "$scratch/config"
"$python" "$root/scripts/derive_templates.py" --out "$scratch/data/template.pdb"
"$python" "$root/scripts/heldout_check.py" --tessarin "$tessarin" --data "$scratch" >"$scratch/heldout-check.txt"
cat "$scratch/heldout-check.txt"

status=0
# The context DOPE, hydrogen-bond, pairwise DOPE and propeller-wash families write one file per table.
family_tables=$(cd "$root/examples" && ls config/dopeX-*.par config/BMK-*.par config/dope-PW-*.tab config/dope-PW-RAMA-*.par)
for f in config/BBQ.dat config/sidechain.comm config/fb5_clusters.txt config/fragments.lib \
         config/dope.par config/dope-CB.par config/dope-CB-analysis.cfg tessarin-dope.conf tessarin-dopebeta.conf \
         config/CA13.comm config/CA14.comm config/CA14h.comm config/CA14s.comm \
         config/CA15.comm config/CA15h.comm config/CA15s.comm config/contact3.comm \
         config/contact_profile.comm tessarin-tavik.conf config/dfire.1 \
         tessarin-ddfire.conf data/template.pdb \
         config/dope-OD.cfg config/BMKhbond-B.cfg $family_tables tessarin-dopex-bmk.conf \
         config/dope-PW-analysis.cfg tessarin-dopepw.conf config/dope-PW-RAMA.cfg \
         config/dope-CB-back.cfg config/dope-CB-back-sheet-sheet.par config/dope-CB-back-sheet-helix.par \
         config/dope-CB-back-helix-helix.par config/dope-CB-back-other.par tessarin-dopeback.conf \
         config/esp_dravin.par config/new_esp.cfg tessarin-esp.conf \
         config/tsp1-3A.cfg config/tsp1-mode1.par tessarin-tsp.conf tessarin-full.conf \
         probT.txt 2probT.txt model/option.txt model/templates.txt model/model.txt \
         model2/option.txt model2/templates.txt model2/model.txt \
         protein/2sdf.seq protein/2sdf.newss protein/2sdf.horiz protein/2sdf.pretag native/2sdf.pdb \
         heldout-check.txt; do
  if cmp -s "$scratch/$f" "$root/examples/$f"; then
    echo "same       examples/$f"
  else
    echo "DIFFERENT  examples/$f"
    status=1
  fi
done
exit $status
