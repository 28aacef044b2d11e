#!/usr/bin/env python3
"""The held-out check: does the full energy rank a native below the folding
program's own decoys, on chains that no table, model or weight saw?

For each held-out chain (scripts/corpus.py: the first 10 of 50 to 150
residues without chain break from the held-out families, in corpus order),
the program folds the chain RUNS times (tessarin -a MCMC -s, seeds 1 to RUNS,
two decoys a run) with the given configuration, given the native's mkdssp
secondary structure; then the native and every decoy are scored by the
program itself (scripts/model_energy.py's refinement run, so the native's
Cα trace is rebuilt as a decoy's is) and the decoys compared with the native
by TMscore (Debian's tm-align). Per chain: the share of decoys whose energy
lies above the native's, Spearman's rho between decoy energy and TM-score
(ties ranked by their mean rank), the median and best TM-score and the
lowest decoy energy; then how many chains have the native below 90 % of
their decoys or more, and the median rho.

    python3 scripts/heldout_check.py --tessarin build/src/driver/tessarin [--data examples]
        [--conf tessarin-full.conf] [--runs 10] [--chains 10 | --names d1cih,bpti] [--jobs N]

Seeded searches and a fixed order, so a rerun prints the same report.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import debian_python

if __name__ == "__main__":
    debian_python.rerun_where_missing("gemmi", "scipy")

import search_decoys  # noqa: E402
from chains import StructureError, require_debian_module  # noqa: E402
from corpus import held_out_chains, pdb_text, sequence_of  # noqa: E402

stats = require_debian_module("scipy.stats", "python3-scipy")
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
# A chain passes when its native lies below at least this share of its decoys.
BELOW_TARGET = 0.9


def tm_score(decoy, native):
    result = subprocess.run(["TMscore", decoy, native], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in result.stdout.splitlines():
        if line.startswith("TM-score    ="):
            return float(line.split()[2])
    raise RuntimeError("TMscore gave no TM-score for %s against %s" % (decoy, native))


def spearman(x, y):
    """Spearman's rho (ties ranked by their mean rank); None where either
    side has no spread, which leaves rho undefined."""
    if len(set(x)) < 2 or len(set(y)) < 2:
        return None
    return float(stats.spearmanr(x, y)[0])


def check_chain(args, work, name, residues, ss, conf):
    """(native energy, [(decoy energy, TM-score)]) of one chain."""
    folder = os.path.join(work, name)
    sequence = sequence_of(residues)
    search_decoys.make_run_folder(folder, args.data, name, sequence, ss,
                                  native=pdb_text(residues, "HELD-OUT CHAIN " + name.upper()))
    calls = [(search_decoys.search, args.tessarin, folder, name, conf, seed, os.path.join(folder, "decoys", str(seed)))
             for seed in range(1, args.runs + 1)]
    decoys = [d for run in search_decoys.run_all(args.jobs, calls) for d in run]
    native = os.path.join(folder, "native", name + ".pdb")
    scored = search_decoys.run_all(args.jobs, [(search_decoys.model_energy, args.tessarin, folder, name, conf, model)
                                               for model in [native] + decoys])
    return scored[0], [(e, tm_score(d, native)) for e, d in zip(scored[1:], decoys)]


def report(rows, conf, runs):
    out = ["Held-out check: %s, %d runs of 'tessarin -a MCMC -s' per chain (seeds 1 to %d, two decoys each)"
           % (os.path.basename(conf), runs, runs),
           "%-8s %4s %10s %9s %7s %9s %9s %11s" % ("chain", "n", "E(native)", "above/%", "rho", "TM best",
                                                    "TM median", "E lowest")]
    passed = 0
    rhos = []
    for name, n, native, decoys in rows:
        energies = [e for e, _ in decoys]
        tms = [t for _, t in decoys]
        above = sum(1 for e in energies if e > native) / len(energies)
        passed += above >= BELOW_TARGET
        rho = spearman(energies, tms)
        if rho is not None:
            rhos.append(rho)
        out.append("%-8s %4d %10.2f %9.1f %7s %9.4f %9.4f %11.2f"
                   % (name, n, native, 100 * above, "-" if rho is None else "%.2f" % rho, max(tms),
                      statistics.median(tms), min(energies)))
    out.append("natives below %d %% of their decoys or more: %d of %d chains; median rho %s"
               % (100 * BELOW_TARGET, passed, len(rows), "%.2f" % statistics.median(rhos) if rhos else "-"))
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tessarin", required=True, help="the folding program (build/src/driver/tessarin)")
    parser.add_argument("--data", default=os.path.join(REPO, "examples"),
                        help="folder of the label model, label statistics, config/ and the configuration")
    parser.add_argument("--conf", default="tessarin-full.conf", help="run configuration, in --data or a path")
    parser.add_argument("--runs", type=int, default=10, help="runs per chain (two decoys each)")
    parser.add_argument("--chains", type=int, default=10, help="the first this many held-out chains")
    parser.add_argument("--names", help="only these held-out chains (comma-separated names, e.g. d1cih,bpti)")
    parser.add_argument("--jobs", type=int, default=search_decoys.default_jobs(),
                        help="searches run side by side (default: JOBS, else one per core)")
    parser.add_argument("--work", help="keep the run folders and decoys in this folder (must not exist)")
    args = parser.parse_args()
    # Everything checked before the chain selection, which takes a while.
    for option, value in (("--runs", args.runs), ("--chains", args.chains)):
        if value < 1:
            sys.exit("heldout_check: %s is a count of 1 or more, not %d" % (option, value))
    if not os.path.isfile(args.tessarin):
        sys.exit("heldout_check: %s: no program (build first: bash scripts/build.sh)" % args.tessarin)
    if not os.access(args.tessarin, os.X_OK):
        sys.exit("heldout_check: %s: not executable" % args.tessarin)
    if args.work and os.path.lexists(args.work):
        sys.exit("heldout_check: %s exists; --work names a folder to create" % args.work)
    for tool in ("mkdssp", "TMscore"):
        if shutil.which(tool) is None:
            sys.exit("heldout_check: %s not found (Debian packages dssp and tm-align)" % tool)
    args.tessarin = os.path.abspath(args.tessarin)
    args.data = os.path.abspath(args.data)
    args.jobs = max(1, args.jobs)
    conf = args.conf if os.path.isfile(args.conf) else os.path.join(args.data, args.conf)
    if not os.path.isfile(conf):
        sys.exit("heldout_check: no run configuration %s" % conf)
    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.abspath(args.work) if args.work else tmp
        os.makedirs(work, exist_ok=not args.work)
        rows = []
        chosen = held_out_chains(work)[:args.chains]
        if args.names:
            wanted = args.names.split(",")
            unknown = sorted(set(wanted) - set(c[0] for c in chosen))
            if unknown:
                sys.exit("heldout_check: no held-out chain %s" % ", ".join(unknown))
            chosen = [c for c in chosen if c[0] in wanted]
        for name, _, residues, ss in chosen:
            native, decoys = check_chain(args, work, name, residues, ss, os.path.abspath(conf))
            rows.append((name, len(residues), native, decoys))
        sys.stdout.write(report(rows, conf, args.runs))


if __name__ == "__main__":
    try:
        main()
    except StructureError as e:
        sys.exit("heldout_check: %s" % e)
