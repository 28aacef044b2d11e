#!/usr/bin/env bash
# Folds the example protein 2sdf (stromal cell-derived factor 1, 67 residues)
# with the example data of this folder: RUNS runs of the Metropolis search
# with simulated annealing (tessarin -a MCMC -s, two decoys a run, seeds 1 to
# RUNS), then compares every decoy with the native structure through TMscore
# (Debian's tm-align): Cα RMSD after superposition and TM-score.
#
#   examples/run.sh [BUILD_DIR [OUT_DIR]]    BUILD_DIR default build/, OUT_DIR default out/example/
#   RUNS=10 (default) gives 20 decoys; CONF names the run configuration in
#   this folder (default tessarin.conf; tessarin-dope.conf,
#   tessarin-dopebeta.conf, tessarin-ddfire.conf, tessarin-dopepw.conf,
#   tessarin-dopeback.conf, tessarin-esp.conf and tessarin-tsp.conf add an
#   energy term, tessarin-dopex-bmk.conf two,
#   tessarin-tavik.conf the Tavik contact terms). PROGRAM=tessarin2 folds with
#   tessarin2, by default on tessarin2.conf (the second-order label model of
#   model2/).
# Every run writes into a new folder OUT_DIR/run-<date>-<time>-<suffix>
# (decoys, comparison.txt, logs/); nothing already in OUT_DIR is touched.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
out_root=${2:-$root/out/example}
runs=${RUNS:-10}
program=${PROGRAM:-tessarin}
conf=${CONF:-}
protein=2sdf

case "$program" in
  tessarin) tessarin="$build/src/driver/tessarin"; conf=${conf:-tessarin.conf} ;;
  tessarin2) tessarin="$build/src/sampler2/tessarin2"; conf=${conf:-tessarin2.conf} ;;
  *) echo "run.sh: PROGRAM is tessarin or tessarin2, not $program" >&2; exit 1 ;;
esac
if [ -x "$tessarin" ]; then
  tessarin="$(cd "$(dirname "$tessarin")" && pwd)/$program"
else
  echo "run.sh: no program at $tessarin (build first: bash scripts/build.sh)" >&2
  exit 1
fi
if [ ! -f "$here/$conf" ]; then
  echo "run.sh: no run configuration $here/$conf" >&2
  exit 1
fi
if ! command -v TMscore >/dev/null 2>&1; then
  echo "run.sh: TMscore not found (Debian package tm-align; bash scripts/setup.sh installs it)" >&2
  exit 1
fi

mkdir -p "$out_root"
out=$(mktemp -d "$(cd "$out_root" && pwd)/run-$(date +%Y%m%d-%H%M%S)-XXXX")
chmod "$(printf '%o' $((0777 & ~$(umask))))" "$out"  # mktemp makes it private
mkdir "$out/logs"

echo "Folding $protein with $conf: $runs runs of '$program -a MCMC -s' (two decoys each) into $out"
started=$SECONDS
cd "$here"
for seed in $(seq 1 "$runs"); do
  if ! "$tessarin" -r "$seed" -a MCMC -s 1 -f "$conf" -n "native/$protein.pdb" -o "$out" "$protein" \
      >"$out/logs/run$seed.out" 2>"$out/logs/run$seed.err"; then
    echo "run.sh: run $seed failed; the end of its log ($out/logs/run$seed.err):" >&2
    tail -n 3 "$out/logs/run$seed.err" >&2
    exit 1
  fi
done
decoys=("$out/$protein"*.pdb)
echo "${#decoys[@]} decoys in $((SECONDS - started)) s; compared with native/$protein.pdb by TMscore:"
echo

for decoy in "${decoys[@]}"; do
  TMscore "$decoy" "native/$protein.pdb" | awk -v name="$(basename "$decoy")" '
    /^RMSD of  the common residues=/ { rmsd = $NF }
    /^TM-score    =/ { tm = $3 }
    END {
      if (rmsd == "" || tm == "") { print "run.sh: TMscore gave no result for " name > "/dev/stderr"; exit 1 }
      printf "%-22s %7.2f %7.4f\n", name, rmsd, tm
    }'
done | sort -k2,2n >"$out/comparison.txt"

{
  printf "%-22s %7s %7s\n" decoy "RMSD/A" TM-score
  cat "$out/comparison.txt"
} | sed 's/^/  /'
echo
awk '
  { r[NR] = $2; t[NR] = $3 }
  END {
    n = NR
    # r is sorted ascending; sort t ascending too
    for (i = 2; i <= n; i++) { v = t[i]; j = i - 1; while (j >= 1 && t[j] > v) { t[j + 1] = t[j]; j-- } t[j + 1] = v }
    mr = (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
    mt = (n % 2) ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
    printf "Cα RMSD to the native: best %.2f A, median %.2f A\n", r[1], mr
    printf "TM-score to the native: best %.4f, median %.4f   (%d decoys)\n", t[n], mt, n
  }' "$out/comparison.txt"
