#!/usr/bin/env python3
"""Derive the example's energy tables from real structures and write them
under examples/config/.

Corpus (scripts/corpus.py): the first chain of every structure of the fitting
families, Debian's theseus-examples (lactate dehydrogenases, trypsins, 1s40)
and mustang-testdata (zinc fingers), near-duplicates left out in that order (a
chain sharing more than half of its sequence 4-mers with one kept before it),
split at chain breaks into runs of at least MIN_RUN residues; secondary
structure from mkdssp reduced to H, E, C. The held-out families, the example
protein's family (2sdf, the chemokines) and 1adz are not in it.

The tables themselves are made by tools/tables, one subcommand per table
family, from each run's Cα trace assembled by the program's own backbone
assembler (the BBQ table, Ramachandran basins and side-chain centres of the
assembly folder), so a table sees the atoms a term meets at run time.

    python3 scripts/derive_tables.py --tables build/tools/tables/tables

Every step is ordered, so a rerun writes the same bytes.
"""

import debian_python

if __name__ == "__main__":
    debian_python.rerun_where_missing("gemmi")

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import search_decoys
from chains import StructureError
from corpus import distinct_chains, dssp_three_state, fitting_files, unbroken_runs

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

MIN_RUN = 12
# Folds of the full energy's weight fit, by family (paths of the structures):
# the natives of one fold are scored, and folded, with tables derived from the
# other alone, as a protein no table saw would be.
WEIGHT_FOLDS = (("/ldh/", "/mustang-testdata/"), ("/trypsins/", "/1s40."))
# Never in a table: the example protein and the protein the README folds as a user's own.
KEPT_OUT = ("2sdf", "1adz")


def corpus_files():
    return [f for f in fitting_files() if not os.path.basename(f).startswith(KEPT_OUT)]


def write_corpus(path, workdir):
    """The corpus file of tools/tables: one "chain" record per unbroken run.
    Returns the run names of each weight fold, in corpus order."""
    files = corpus_files()
    if not files:
        sys.exit("derive_tables: no corpus structures (are theseus-examples and mustang-testdata installed?)")
    out = ["# Corpus of the energy tables (scripts/derive_tables.py): one-letter code,\n",
           "# mkdssp state (H E C), Calpha x y z, per unbroken run of a native chain.\n"]
    folds = [[] for _ in WEIGHT_FOLDS]
    chains = runs = residues = 0
    for path_in, chain in distinct_chains(files):
        name = os.path.basename(path_in).split(".")[0]
        ss = dssp_three_state(chain, name.upper(), workdir)
        if ss is None:
            print("derive_tables: mkdssp failed on %s; left out" % path_in, file=sys.stderr)
            continue
        chains += 1
        for k, run in enumerate(r for r in unbroken_runs(chain, ss) if len(r) >= MIN_RUN):
            runs += 1
            residues += len(run)
            out.append("chain %s/%d %d\n" % (name, k, len(run)))
            out.extend("%s %s %.3f %.3f %.3f\n" % (letter, state, ca[0], ca[1], ca[2]) for letter, state, ca in run)
            folds[weight_fold(path_in)].append("%s/%d" % (name, k))
    with open(path, "w", newline="\n") as f:
        f.write("".join(out))
    print("corpus: %d chains, %d runs, %d residues" % (chains, runs, residues), file=sys.stderr)
    return folds


def weight_fold(path):
    """The weight fold of a corpus structure (WEIGHT_FOLDS)."""
    for k, families in enumerate(WEIGHT_FOLDS):
        if any(family in path for family in families):
            return k
    sys.exit("derive_tables: %s is in no weight fold" % path)


def corpus_records(path):
    """(run name, lines of its record) of every run of a corpus file, in order."""
    with open(path) as f:
        lines = [l for l in f if not l.startswith("#")]
    records = []
    i = 0
    while i < len(lines):
        n = int(lines[i].split()[2])
        records.append((lines[i].split()[1], lines[i:i + 1 + n]))
        i += 1 + n
    return records


def write_corpus_part(corpus, path, runs):
    """The records of the named runs of a corpus file, in its order."""
    keep = set(runs)
    with open(path, "w", newline="\n") as f:
        f.write("# The runs of one weight fold (scripts/derive_tables.py).\n")
        for name, record in corpus_records(corpus):
            if name in keep:
                f.writelines(record)


def run_family(tables, family, corpus, assembly, out):
    """Runs one subcommand; returns what it printed on standard output."""
    result = subprocess.run([tables, family, "--corpus", corpus, "--assembly", assembly, "--out", out],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stderr[-2000:])
        sys.exit("derive_tables: tables %s failed (status %d)" % (family, result.returncode))
    for line in result.stderr.splitlines():
        if line.startswith(family + ":"):
            print(line, file=sys.stderr)
    return result.stdout


def write_run_configuration(out, name, what, note, weights):
    """examples/<name>: the example's tessarin.conf with energy weights added;
    note is comment lines on how the weights were chosen."""
    with open(os.path.join(REPO, "examples", "tessarin.conf")) as f:
        base = f.read()
    text = ("# Written by scripts/derive_tables.py: tessarin.conf with %s.\n" % what + note + "\n"
            + base + "\n# Energy\n" + weights.rstrip("\n") + "\n")
    with open(os.path.join(os.path.dirname(out), name), "w", newline="\n") as f:
        f.write(text)


def write_separation_configuration(tables, family, prefix, corpus, assembly, out, name, what):
    """Runs a weights subcommand, whose weight lines begin with prefix, and
    writes them with its comments as the run configuration name."""
    weights = run_family(tables, family, corpus, assembly, out)
    if prefix not in weights:
        sys.exit("derive_tables: tables %s gave no weight" % family)
    write_run_configuration(out, name, what,
                            "# The weights separate the table corpus's natives from threading decoys\n"
                            "# (examples/README.md).\n", weights)


def family_weight(output, key, family):
    """The one "key = value" line of a family's standard output."""
    found = [w for w in output.splitlines() if w.split(" = ")[0] == key]
    if len(found) != 1:
        sys.exit("derive_tables: tables %s gave no %s" % (family, key))
    return found[0]


# --- one function per table family --------------------------------------------

def derive_dope(tables, corpus, assembly, out):
    """dope.par, dope-CB.par and dope-CB-analysis.cfg, and the run
    configurations tessarin-dope.conf and tessarin-dopebeta.conf beside the
    config folder."""
    weights = run_family(tables, "dope", corpus, assembly, out)
    for line, name, what in (("ENERGY_WEIGHT_DOPE", "tessarin-dope.conf", "the DOPE term"),
                             ("ENERGY_WEIGHT_DOPE_BETA", "tessarin-dopebeta.conf", "the beta-carbon DOPE term")):
        write_run_configuration(out, name, what,
                                "# The weight gives the native chains of the table corpus about one unit of\n"
                                "# the search's temperature scale per residue (examples/README.md).\n",
                                family_weight(weights, line, "dope"))


def derive_tavik(tables, corpus, assembly, out):
    """CA13, CA14, CA14h, CA14s, CA15, CA15h, CA15s, contact3 and contact_profile (.comm),
    and the run configuration tessarin-tavik.conf beside the config folder, with
    the Tavik terms' weights chosen on the corpus."""
    run_family(tables, "tavik", corpus, assembly, out)
    write_separation_configuration(tables, "tavik-weights", "ENERGY_WEIGHT_TAVIK_", corpus, assembly, out,
                                   "tessarin-tavik.conf", "the Tavik contact terms")


def derive_dfire(tables, corpus, assembly, out):
    """dfire.1, with the atom kinds and settings of the hand-written amino.dat
    and dDFIRE.cfg (copied from examples/config into the output folder when
    that has none), and the run configuration tessarin-ddfire.conf."""
    for name in ("amino.dat", "dDFIRE.cfg"):
        if not os.path.exists(os.path.join(out, name)):
            shutil.copyfile(os.path.join(REPO, "examples", "config", name), os.path.join(out, name))
    weight = family_weight(run_family(tables, "dfire", corpus, assembly, out), "ENERGY_WEIGHT_dDFIRE", "dfire")
    write_run_configuration(out, "tessarin-ddfire.conf", "the dDFIRE term",
                            "# The weight gives the native chains of the table corpus about one unit of\n"
                            "# the search's temperature scale per residue, to the whole number the\n"
                            "# program reads (examples/README.md).\n", weight)


def derive_dopex_bmk(tables, corpus, assembly, out):
    """dope-OD.cfg with its 18 context tables dopeX-*.par and dopeX-esp.par;
    BMKhbond-B.cfg with its twelve tables BMK-*.par; and the run
    configuration tessarin-dopex-bmk.conf with both terms' weights."""
    dopex = family_weight(run_family(tables, "dopex", corpus, assembly, out), "ENERGY_WEIGHT_DOPE_X", "dopex")
    bmk = family_weight(run_family(tables, "bmk", corpus, assembly, out), "ENERGY_WEIGHT_BMK", "bmk")
    write_run_configuration(out, "tessarin-dopex-bmk.conf",
                            "the context-dependent DOPE and the backbone hydrogen-bond terms",
                            "# Each weight gives the native chains of the table corpus about one unit of\n"
                            "# the search's temperature scale per residue (examples/README.md).\n",
                            dopex + "\n" + bmk)


def per_residue_configuration(tables, family, corpus, assembly, out, key, name, what):
    """Runs a family whose subcommand prints the per-residue weight of one
    term, and writes the run configuration name with that weight."""
    write_run_configuration(out, name, what,
                            "# The weight gives the native chains of the table corpus about one unit of\n"
                            "# the search's temperature scale per residue (examples/README.md).\n",
                            family_weight(run_family(tables, family, corpus, assembly, out), key, family))


def derive_dopepw(tables, corpus, assembly, out):
    """dope-PW-analysis.cfg with the pairwise engine's eight term tables
    dope-PW-*.tab, and the run configuration tessarin-dopepw.conf."""
    per_residue_configuration(tables, "dopepw", corpus, assembly, out, "ENERGY_WEIGHT_DOPE_PW",
                              "tessarin-dopepw.conf", "the pairwise DOPE term")


def derive_dopeback(tables, corpus, assembly, out):
    """dope-CB-back.cfg with its four basin tables dope-CB-back-*.par, and the
    run configuration tessarin-dopeback.conf."""
    per_residue_configuration(tables, "dopeback", corpus, assembly, out, "ENERGY_WEIGHT_DOPE_BACK",
                              "tessarin-dopeback.conf", "the basin-class DOPE term")


def derive_esp(tables, corpus, assembly, out):
    """esp_dravin.par and new_esp.cfg (its network weights synthetic), and the
    run configuration tessarin-esp.conf (the table burial term)."""
    per_residue_configuration(tables, "esp", corpus, assembly, out, "ENERGY_WEIGHT_ESP", "tessarin-esp.conf",
                              "the table burial term")


def derive_tsp(tables, corpus, assembly, out):
    """tsp1-3A.cfg and its mode-1 table tsp1-mode1.par, and the run
    configuration tessarin-tsp.conf."""
    per_residue_configuration(tables, "tsp", corpus, assembly, out, "ENERGY_WEIGHT_TSP", "tessarin-tsp.conf",
                              "the torsion grid term")


def derive_propwash(tables, corpus, assembly, out):
    """dope-PW-RAMA.cfg with its eight tables dope-PW-RAMA-*.par. No key of a
    run configuration creates the term, so no weight is chosen."""
    run_family(tables, "propwash", corpus, assembly, out)


# The full energy's weights: rounds of full-energy searches, each with the
# weights of the round before, and the seeds of each kind of search.
FIT_ROUNDS = 2
RADIUS_SEEDS = (1, 2)


def fitted_runs(tables, corpus, assembly, out):
    """The runs of a corpus file that full-weights fits on, as (name,
    sequence, ss), in corpus order; the tool holds the rule (at least 40
    residues, two threading decoys or more) and names them."""
    listed = run_family(tables, "fitted-runs", corpus, assembly, out).split()
    records = {}
    for name, record in corpus_records(corpus):
        rows = [l.split() for l in record[1:]]
        records[name] = (name, "".join(r[0] for r in rows), "".join(r[1] for r in rows))
    return [records[name] for name in listed]


def full_weights(tables, corpus, assembly, out, decoys, folds, conf):
    """Runs full-weights on the decoys so far and writes the run
    configuration conf (a name beside out, or a path) with its weights."""
    result = subprocess.run([tables, "full-weights", "--corpus", corpus, "--assembly", assembly, "--out", out,
                             "--decoys", decoys, "--folds", folds],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 or "ENERGY_WEIGHT_" not in result.stdout:
        sys.stderr.write(result.stderr[-2000:])
        sys.exit("derive_tables: tables full-weights failed (status %d)" % result.returncode)
    print("\n".join(l for l in result.stderr.splitlines() if l.startswith("full-weights:")), file=sys.stderr)
    write_run_configuration(out, conf, "every energy term (the full energy)",
                            "# The weights rank the fitting natives below threading decoys and below the\n"
                            "# program's own search decoys (examples/README.md).\n", result.stdout)


def derive_full(tables, corpus, assembly, out, search, folds):
    """The run configuration tessarin-full.conf: every energy term of the
    program, weighted so that the fitting natives score below threading
    decoys and below the program's own decoys of them: radius-only searches
    (RADIUS_SEEDS), then FIT_ROUNDS rounds of full-energy searches (seed r in
    round r) with the weights fitted on every decoy before them. The natives
    of each weight fold are scored and folded with tables derived from the
    other fold (into the work folder); the weights are those of the tables
    derived from every fold, in out."""
    tessarin, jobs, data, workdir = search
    fold_tables = []
    for k, runs in enumerate(folds):
        part = os.path.join(workdir, "corpus-fold%d.txt" % k)
        write_corpus_part(corpus, part, runs)
        fold_out = os.path.join(workdir, "fold%d" % k, "config")
        os.makedirs(fold_out, exist_ok=True)
        for derive in FAMILIES:
            derive(tables, part, assembly, fold_out)
        # What the families do not write (clusters, fragments, the assembly's
        # tables) a run reads from the data folder's config.
        shared = os.path.join(data, "config")
        for name in sorted(os.listdir(shared)):
            if not os.path.lexists(os.path.join(fold_out, name)):
                os.symlink(os.path.join(shared, name), os.path.join(fold_out, name))
        fold_tables.append(fold_out)
    # Two folds: each fold's natives meet the other's tables.
    scored_with = [fold_tables[1 - k] for k in range(len(folds))]
    fold_of = {run: k for k, runs in enumerate(folds) for run in runs}
    folds_file = os.path.join(workdir, "folds.txt")
    with open(folds_file, "w", newline="\n") as f:
        f.write("# Weight folds (scripts/derive_tables.py): the tables each fold's natives are scored with.\n")
        for k, runs in enumerate(folds):
            f.write("fold %s\n" % scored_with[k])
            f.writelines(run + "\n" for run in runs)

    runs = fitted_runs(tables, corpus, assembly, out)
    folders = os.path.join(workdir, "fit")
    shutil.rmtree(folders, ignore_errors=True)
    for name, sequence, ss in runs:
        search_decoys.make_run_folder(os.path.join(folders, protein_name(name)), data, protein_name(name), sequence, ss,
                                      config=scored_with[fold_of[name]])
    decoys = os.path.join(workdir, "decoys.txt")
    with open(decoys, "w", newline="\n") as f:
        f.write("# Search decoys of the fitting runs (scripts/derive_tables.py): <run>@<kind>.\n")

    def add(kind, conf, seeds):
        calls = [(search_decoys.search, tessarin, os.path.join(folders, protein_name(name)), protein_name(name), conf,
                  seed, os.path.join(folders, protein_name(name), "%s-%d" % (kind, seed)))
                 for name, _, _ in runs for seed in seeds]
        found = iter(search_decoys.run_all(jobs, calls))
        with open(decoys, "a", newline="\n") as f:
            for name, sequence, ss in runs:
                for _ in seeds:
                    for path in next(found):
                        f.write(search_decoys.decoy_record(name + "@" + kind, sequence, ss,
                                                           search_decoys.ca_trace(path)))

    def fit(conf):
        full_weights(tables, corpus, assembly, out, decoys, folds_file, conf)

    add("radius", os.path.join(REPO, "examples", "tessarin.conf"), RADIUS_SEEDS)
    conf = os.path.join(workdir, "fit-0.conf")
    fit(conf)
    for round_ in range(1, FIT_ROUNDS + 1):
        add("full%d" % round_, conf, (round_,))
        conf = os.path.join(workdir, "fit-%d.conf" % round_) if round_ < FIT_ROUNDS else "tessarin-full.conf"
        fit(conf)
    print("full-weights: %d runs, %d radius-only and %d full-energy searches each"
          % (len(runs), len(RADIUS_SEEDS), FIT_ROUNDS), file=sys.stderr)


def protein_name(run):
    """A run's name as a protein name (a file stem): "1a5z_A/0" -> "1a5z_A-0"."""
    return run.replace("/", "-")


# The full energy's weights read every table, so derive_full comes after these.
FAMILIES = [derive_dope, derive_tavik, derive_dfire, derive_dopex_bmk, derive_dopepw, derive_dopeback, derive_esp,
            derive_tsp, derive_propwash]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tables", required=True, help="the tables program (build/tools/tables/tables)")
    parser.add_argument("--out", default=os.path.join(REPO, "examples", "config"), help="output folder")
    parser.add_argument("--assembly", default=os.path.join(REPO, "examples", "config"),
                        help="folder of BBQ.dat, RamaTypology.par and sidechain.comm")
    parser.add_argument("--tessarin", required=True,
                        help="the folding program (build/src/driver/tessarin), for the full energy's search decoys")
    parser.add_argument("--data", help="folder of the label model, label statistics and config/ the searches read "
                                       "(default: the folder above --out)")
    parser.add_argument("--jobs", type=int, default=search_decoys.default_jobs(),
                        help="searches run side by side (default: JOBS, else one per core)")
    parser.add_argument("--work", help="keep the corpus file, the last mkdssp run and the weight searches' run "
                                       "folders and decoys in this folder")
    args = parser.parse_args()
    if shutil.which("mkdssp") is None:
        sys.exit("derive_tables: mkdssp not found (Debian package dssp)")
    tables = os.path.abspath(args.tables)
    out = os.path.abspath(args.out)
    assembly = os.path.abspath(args.assembly)
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        workdir = os.path.abspath(args.work) if args.work else tmp
        os.makedirs(workdir, exist_ok=True)
        corpus = os.path.join(workdir, "corpus.txt")
        folds = write_corpus(corpus, workdir)
        for derive in FAMILIES:
            derive(tables, corpus, assembly, out)
        derive_full(tables, corpus, assembly, out,
                    (os.path.abspath(args.tessarin), max(1, args.jobs),
                     os.path.abspath(args.data or os.path.dirname(out)), workdir), folds)


if __name__ == "__main__":
    try:
        main()
    except StructureError as e:
        sys.exit("derive_tables: %s" % e)
