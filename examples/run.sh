#!/usr/bin/env bash
# Folds a protein with the radius-only and the full-energy run configuration
# side by side: for each configuration RUNS runs of the Metropolis search with
# simulated annealing (tessarin -a MCMC -s, two decoys a run, seeds 1 to
# RUNS), then every decoy compared with the native structure through TMscore
# (Debian's tm-align): Cα RMSD after superposition and TM-score, and the best
# and median of both for each configuration.
#
#   examples/run.sh [BUILD_DIR [OUT_DIR]]
#
# The program is the one built in BUILD_DIR; without BUILD_DIR, the one in
# build/ (src/driver/tessarin, src/sampler2/tessarin2), else the one on the
# PATH. A line on standard error says which.
#
# By default the example protein 2sdf (stromal cell-derived factor 1, 67
# residues) with the data of this folder, into OUT_DIR default out/example/.
#   FOLDER=DIR    folds the protein of a run folder that
#                 scripts/prepare_protein.py wrote (OUT_DIR default DIR/out/);
#                 PROTEIN names it when the folder holds more than one
#   RUNS=10       runs per configuration (20 decoys), 1 to 999999
#   CONFS="tessarin.conf tessarin-full.conf"   the configurations, in the run
#                 folder; CONF=name runs one configuration alone (the
#                 single-family ones: tessarin-dope.conf,
#                 tessarin-dopebeta.conf, tessarin-ddfire.conf,
#                 tessarin-dopex-bmk.conf, tessarin-dopepw.conf,
#                 tessarin-dopeback.conf, tessarin-esp.conf, tessarin-tsp.conf,
#                 tessarin-tavik.conf)
#   PROGRAM=tessarin2   folds with tessarin2, by default on tessarin2.conf
#                 (the second-order label model of model2/)
# A line as each run ends ("run 3/10: 2 decoys, 1 s"). The decoys' energies
# (their "REMARK   2 Energy =" line: the Metropolis search writes there the
# weighted energy, the sum of the configuration's weighted terms on the
# decoy's full backbone), lowest first, go to energies.txt;
# without a native structure (native/<protein>.pdb) they are listed so, not
# compared. Every call writes into a new folder
# OUT_DIR/run-<date>-<time>-<suffix> (one subfolder of decoys, energies.txt,
# comparison.txt and logs/ per configuration); nothing already in OUT_DIR is
# touched.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${1:-}
runs=${RUNS:-10}
program=${PROGRAM:-tessarin}
# Checked before anything is made: seq and awk would fail on it only after
# an empty run folder exists.
if ! [[ $runs =~ ^[1-9][0-9]{0,5}$ ]]; then
  echo "run.sh: RUNS is the number of runs per configuration, a whole number from 1 to 999999, not '$runs'" >&2
  exit 1
fi

if [ -n "${FOLDER:-}" ]; then
  if [ ! -d "$FOLDER" ]; then
    echo "run.sh: no run folder $FOLDER" >&2
    exit 1
  fi
  folder=$(cd "$FOLDER" && pwd)
  out_root=${2:-$folder/out}
  protein=${PROTEIN:-}
  if [ -z "$protein" ]; then
    seqs=("$folder"/protein/*.seq)
    if [ "${#seqs[@]}" -ne 1 ] || [ ! -f "${seqs[0]}" ]; then
      echo "run.sh: $folder/protein/ holds ${#seqs[@]} .seq files; PROTEIN names the one to fold" >&2
      exit 1
    fi
    protein=$(basename "${seqs[0]}" .seq)
  fi
else
  folder=$here
  out_root=${2:-$root/out/example}
  protein=${PROTEIN:-2sdf}
fi

case "$program" in
  tessarin) built=src/driver/tessarin; default_confs="tessarin.conf tessarin-full.conf" ;;
  tessarin2) built=src/sampler2/tessarin2; default_confs="tessarin2.conf" ;;
  *) echo "run.sh: PROGRAM is tessarin or tessarin2, not $program" >&2; exit 1 ;;
esac
read -r -a confs <<<"${CONF:-${CONFS:-$default_confs}}"
tessarin=${build:-$root/build}/$built
if [ -x "$tessarin" ] && [ -f "$tessarin" ]; then
  tessarin="$(cd "$(dirname "$tessarin")" && pwd)/$program"
elif [ -n "$build" ]; then
  echo "run.sh: no program at $tessarin (build first: bash scripts/build.sh)" >&2
  exit 1
elif on_path=$(type -P "$program"); then
  [[ $on_path == /* ]] || on_path=$PWD/$on_path  # the runs start in the run folder
  tessarin=$on_path
else
  echo "run.sh: no program at $tessarin nor $program on the PATH (build first: bash scripts/build.sh)" >&2
  exit 1
fi
echo "run.sh: the program $tessarin" >&2
for conf in "${confs[@]}"; do
  if [ ! -f "$folder/$conf" ]; then
    echo "run.sh: no run configuration $folder/$conf" >&2
    exit 1
  fi
done
if [ ! -f "$folder/protein/$protein.seq" ]; then
  echo "run.sh: no sequence $folder/protein/$protein.seq" >&2
  exit 1
fi
native=native/$protein.pdb
[ -f "$folder/$native" ] || native=
if [ -n "$native" ] && ! command -v TMscore >/dev/null 2>&1; then
  echo "run.sh: TMscore not found (Debian package tm-align; bash scripts/setup.sh installs it)" >&2
  exit 1
fi

mkdir -p "$out_root"
out=$(mktemp -d "$(cd "$out_root" && pwd)/run-$(date +%Y%m%d-%H%M%S)-XXXX")
chmod "$(printf '%o' $((0777 & ~$(umask))))" "$out"  # mktemp makes it private
summary="$out/summary.txt"
: >"$summary"

cd "$folder"
for conf in "${confs[@]}"; do
  dir="$out/${conf%.conf}"
  mkdir -p "$dir/logs"
  echo "Folding $protein with $conf: $runs runs of '$program -a MCMC -s' (two decoys each) into $dir"
  started=$SECONDS
  written=0
  for seed in $(seq 1 "$runs"); do
    run_started=$SECONDS
    if ! "$tessarin" -r "$seed" -a MCMC -s 1 -f "$conf" ${native:+-n "$native"} -o "$dir" "$protein" \
        >"$dir/logs/run$seed.out" 2>"$dir/logs/run$seed.err"; then
      echo "run.sh: run $seed failed; the end of its log ($dir/logs/run$seed.err):" >&2
      tail -n 3 "$dir/logs/run$seed.err" >&2
      exit 1
    fi
    count=0
    for decoy in "$dir/$protein"*.pdb; do [ -e "$decoy" ] && count=$((count + 1)); done
    echo "run $seed/$runs: $((count - written)) decoys, $((SECONDS - run_started)) s"
    written=$count
  done
  seconds=$((SECONDS - started))
  decoys=("$dir/$protein"*.pdb)
  # The weighted energy each decoy's "REMARK   2 Energy =" line gives, lowest first.
  for decoy in "${decoys[@]}"; do
    awk -v name="$(basename "$decoy")" '
      /^REMARK   2 Energy =/ { energy = substr($0, 20); gsub(/ /, "", energy); printf "%-22s %12s\n", name, energy; found = 1; exit }
      END { if (!found) { print "run.sh: no energy line in " name > "/dev/stderr"; exit 1 } }' "$decoy"
  done | sort -k2,2g -k1,1 >"$dir/energies.txt"
  if [ -z "$native" ]; then
    echo "${#decoys[@]} decoys in $seconds s (no native/$protein.pdb to compare them with), lowest weighted energy first:"
    echo
    {
      printf "%-22s %12s\n" decoy energy
      cat "$dir/energies.txt"
    } | sed 's/^/  /'
    echo
    continue
  fi
  echo "${#decoys[@]} decoys in $seconds s; compared with $native by TMscore:"
  echo

  for decoy in "${decoys[@]}"; do
    TMscore "$decoy" "$native" | awk -v name="$(basename "$decoy")" '
      /^RMSD of  the common residues=/ { rmsd = $NF }
      /^TM-score    =/ { tm = $3 }
      END {
        if (rmsd == "" || tm == "") { print "run.sh: TMscore gave no result for " name > "/dev/stderr"; exit 1 }
        printf "%-22s %7.2f %7.4f\n", name, rmsd, tm
      }'
  done | sort -k2,2n >"$dir/comparison.txt"

  {
    printf "%-22s %7s %7s\n" decoy "RMSD/A" TM-score
    cat "$dir/comparison.txt"
  } | sed 's/^/  /'
  echo
  awk -v conf="$conf" -v seconds="$seconds" -v summary="$summary" '
    { r[NR] = $2; t[NR] = $3 }
    END {
      n = NR
      # r is sorted ascending; sort t ascending too
      for (i = 2; i <= n; i++) { v = t[i]; j = i - 1; while (j >= 1 && t[j] > v) { t[j + 1] = t[j]; j-- } t[j + 1] = v }
      mr = (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
      mt = (n % 2) ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
      printf "Cα RMSD to the native: best %.2f A, median %.2f A\n", r[1], mr
      printf "TM-score to the native: best %.4f, median %.4f   (%d decoys)\n", t[n], mt, n
      printf "  %-24s %7.2f %7.2f   %7.4f %7.4f   %5d s\n", conf, r[1], mr, t[n], mt, seconds >> summary
    }' "$dir/comparison.txt"
  echo
done

if [ "${#confs[@]}" -gt 1 ] && [ -s "$summary" ]; then
  echo "$protein side by side ($runs runs, two decoys each, per configuration):"
  printf "  %-24s %16s   %15s\n" "" "Cα RMSD/A" "TM-score"  # α is two bytes
  printf "  %-24s %7s %7s   %7s %7s   %7s\n" configuration best median best median time
  cat "$summary"
fi
