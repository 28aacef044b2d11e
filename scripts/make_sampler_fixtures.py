#!/usr/bin/env python3
"""Writes the sampler's fixture model folders (tests/data/sampler/models).

Four model folders, one per engine and backbone representation, the protein
2drp1 (zinc finger, mustang-testdata) in both pretag layouts, and the angle
cluster files the labels name:

  gated-thetatau/  gated CNF, order 2: labels f0..f3, then d0 (last)
  gated-phipsi/    gated CNF, order 1: labels d0 h0 h1 m0 m1 m2 t0 t1
  gated2-thetatau/ the second build's gated CNF, order 4 (two gate layers):
                   labels f0..f3, then d0 (last)
  crf-thetatau/    CRF path, order 2: labels d0 f0..f3 (and #FOL#)
  crf-phipsi/      CRF path, order 1: labels d0 h0 h1 m0 m1 m2 t0 t1
  pretag-numeric/2drp1.pretag, pretag-tagged/2drp1.pretag
  clusters/        fb5.txt (4 FB5 clusters), phipsi.txt (3), psi.txt (2), phi.txt (2)

The gated models come from scripts/make_gated_model.py (the phi/psi label
names written over its d0 f0 ... names); the CRF models from the
make_crf_model test tool (build it first: cmake --build <build> --target
make_crf_model). Everything is seeded, so a rerun writes the same files.

Example:
  scripts/make_sampler_fixtures.py --crf-tool build/tests/sampler/make_crf_model
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

from chains import require_debian_module

gemmi = require_debian_module("gemmi", "python3-gemmi")

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

PROTEIN = "2drp1"
# Sequence of mustang-testdata examples/pdbs/2drp1.pdb; secondary structure
# from mkdssp 4 on its ATOM records (HEADER and CRYST1 lines added), reduced
# to three states (H G I -> H, E B -> E, everything else -> C):
#   -EEEETTEEE-TTT--EESSHHHHHHHHHHHS--
SEQUENCE = "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR"
DSSP = "-EEEETTEEE-TTT--EESSHHHHHHHHHHHS--"
SS = "".join("H" if c in "HGI" else "E" if c in "EB" else "C" for c in DSSP)

# Helix, strand and coil scores of a residue, as a predictor would give them.
SCORES = {"H": (0.85, 0.05, 0.10), "E": (0.05, 0.80, 0.15), "C": (0.10, 0.10, 0.80)}

TEMPLATES = """\
# Feature templates of the fixture CRF models. Pretag columns: 0 amino acid,
# 1 secondary structure, 2-4 helix/strand/coil scores, 5 native label.
ColumnDef:(2-4,numeric)
U01:(0,0)
U02:(0,1)
U03:(-1,1):(0,1)
U04:(1,1)
U05:(0,2-4)
B01:(0,1)
"""

THETATAU = ["d0", "f0", "f1", "f2", "f3"]
PHIPSI = ["d0", "h0", "h1", "m0", "m1", "m2", "t0", "t1"]


def theta_tau_labels():
    """d0 where the search puts it; f0 helix, f1 strand, f2/f3 coil by residue."""
    n = len(SEQUENCE)
    labels = []
    for i, (aa, ss) in enumerate(zip(SEQUENCE, SS)):
        if i in (0, 1, n - 1):
            labels.append("d0")
        elif ss == "H":
            labels.append("f0")
        elif ss == "E":
            labels.append("f1")
        else:
            labels.append("f2" if aa in "GNDSPT" else "f3")
    return labels


def phi_psi_labels(first, last):
    """first and last label at the ends, m0 helix, m1 strand, m2 coil between."""
    middle = {"H": "m0", "E": "m1", "C": "m2"}
    n = len(SEQUENCE)
    return [first if i == 0 else last if i == n - 1 else middle[ss] for i, ss in enumerate(SS)]


def tagged_rows(labels):
    rows = []
    for aa, ss, label in zip(SEQUENCE, SS, labels):
        h, e, c = SCORES[ss]
        rows.append(f"{aa} {ss} {h:.2f} {e:.2f} {c:.2f} {label}\n")
    return "".join(rows)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)


def option_file(model, order, model_file, label_file=None):
    lines = [
        "# CNF options of a fixture model (scripts/make_sampler_fixtures.py)",
        f"model={model}",
        f"order={order}",
        f"model_file={model_file}",
    ]
    if label_file:
        lines.append(f"cnf_label_file={label_file}")
    return "\n".join(lines) + "\n"


def gated_model(folder, order, names, seed, second_build=False):
    weights = os.path.join(folder, "cnf.weights")
    labels = os.path.join(folder, "cnf_label.dat")
    os.makedirs(folder, exist_ok=True)
    extra = ["--second-build", "--gates2", "4"] if second_build else []
    subprocess.run([sys.executable, os.path.join(HERE, "make_gated_model.py"), "--order", str(order),
                    "--labels", str(len(names)), "--gates", "3", "--window", "3", "--dim", "4",
                    "--seed", str(seed), "--drop", "0", "--weights", weights, "--label-file", labels] + extra,
                   check=True)
    # Put the search's label names in place of the writer's "d0 f0 f1 ...".
    with open(labels) as f:
        lines = f.readlines()
    count = int(lines[0].split()[1])
    if count != len(names):
        raise SystemExit(f"{labels}: {count} labels, expected {len(names)}")
    for i in range(count):
        index = int(lines[1 + i].split()[0])
        lines[1 + i] = f"{index} {names[index]}\n"
    write(labels, "".join(lines))
    write(os.path.join(folder, "option.txt"), option_file(2, order, "cnf.weights", "cnf_label.dat"))


def crf_model(tool, folder, order, training, seed):
    os.makedirs(folder, exist_ok=True)
    templates = os.path.join(folder, "templates.txt")
    write(templates, TEMPLATES)
    with tempfile.TemporaryDirectory() as tmp:
        train = os.path.join(tmp, "train.tagged")
        write(train, "\n".join(training))
        subprocess.run([tool, str(order), templates, train, str(seed), os.path.join(folder, "model.txt")],
                       check=True)
    write(os.path.join(folder, "option.txt"), option_file(1, order, "model.txt"))


def unit(v):
    # Debian's gemmi (0.5) divides a Vec3 by a single-precision number: the components are divided here.
    n = v.length()
    return gemmi.Vec3(v.x / n, v.y / n, v.z / n)


def fb5_file():
    """Four FB5 clusters: helix, strand and two coil directions (theta, tau in degrees)."""
    clusters = [(91, 50, 150.0, 20.0), (120, -170, 60.0, 10.0), (105, -100, 25.0, 5.0), (100, 100, 20.0, 4.0)]
    out = ['<?xml version="1.0"?>\n', f'<FB5_Emission num_nodes="{len(clusters)}">\n']
    for k, (theta, tau, kappa, beta) in enumerate(clusters):
        t, u = math.radians(theta), math.radians(tau)
        g1 = unit(gemmi.Vec3(math.cos(t), math.sin(t) * math.cos(u), math.sin(t) * math.sin(u)))
        g2 = unit(g1.cross(gemmi.Vec3(0.0, 0.0, 1.0) if abs(g1.z) < 0.9 else gemmi.Vec3(1.0, 0.0, 0.0)))
        g3 = g1.cross(g2)
        out.append(f'<H h="{k}">\n')
        out.append(f"  <Beta> {beta} </Beta>\n")
        out.append(f"  <Kappa> {kappa} </Kappa>\n")
        for n, g in enumerate((g1, g2, g3)):
            out.append(f'  <Gamma n="{n}"> {g[0]:.6f} {g[1]:.6f} {g[2]:.6f} </Gamma>\n')
        out.append(f"  <Mean_Theta_Tau> {theta} {tau} </Mean_Theta_Tau>\n")
        out.append("</H>\n")
    out.append("</FB5_Emission>\n")
    return "".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--crf-tool", required=True, help="the make_crf_model program")
    parser.add_argument("--out", default=os.path.join(REPO, "tests", "data", "sampler", "models"))
    args = parser.parse_args(argv)
    out = args.out
    n = len(SEQUENCE)
    assert len(SS) == n

    write(os.path.join(out, "pretag-tagged", PROTEIN + ".pretag"), tagged_rows(theta_tau_labels()))
    numeric = [f"{n}\n"] + [" ".join(f"{x:.2f}" for x in SCORES[ss]) + "\n" for ss in SS]
    write(os.path.join(out, "pretag-numeric", PROTEIN + ".pretag"), "".join(numeric))

    gated_model(os.path.join(out, "gated-thetatau"), 2, ["f0", "f1", "f2", "f3", "d0"], 41)
    gated_model(os.path.join(out, "gated-phipsi"), 1, PHIPSI, 43)
    gated_model(os.path.join(out, "gated2-thetatau"), 4, ["f0", "f1", "f2", "f3", "d0"], 49, second_build=True)

    crf_model(args.crf_tool, os.path.join(out, "crf-thetatau"), 2, [tagged_rows(theta_tau_labels())], 45)
    # The phi/psi training set shows every end label, and d0 where the
    # search puts it after each draw.
    ends = ["d0" if i in (0, 1, n - 1) else label for i, label in enumerate(phi_psi_labels("h0", "t0"))]
    crf_model(args.crf_tool, os.path.join(out, "crf-phipsi"), 1,
              [tagged_rows(phi_psi_labels("h0", "t0")), tagged_rows(phi_psi_labels("h1", "t1")),
               tagged_rows(ends)], 47)

    clusters = os.path.join(out, "clusters")
    write(os.path.join(clusters, "fb5.txt"), fb5_file())
    # Sine-model clusters (k1 k2 lambda mu nu; mu = phi, nu = psi, radians)
    # and von Mises clusters (mu kappa).
    write(os.path.join(clusters, "phipsi.txt"),
          "0 20.0 15.0 2.0 -1.10 -0.75\n1 8.0 6.0 -1.5 -2.10 2.30\n2 3.0 2.5 0.5 -1.50 2.60\n")
    write(os.path.join(clusters, "psi.txt"), "0 -0.75 6.0\n1 2.30 4.0\n")
    write(os.path.join(clusters, "phi.txt"), "0 -1.10 6.0\n1 -2.10 4.0\n")


if __name__ == "__main__":
    main(sys.argv[1:])
