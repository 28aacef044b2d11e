#!/usr/bin/env python3
"""Writes quennel's test fixtures (tests/data/quennel).

The inputs come from outside tools that are not part of this system, so
every file here is synthetic, written in that tool's layout from seeded
random numbers:

  data/PSP/<p>.psp          PSI-BLAST ASCII profile (psiblast -out_ascii_pssm):
                            3 header lines, per residue position, letter, 20
                            scores, 20 percentages, information, weight
  data/PSIPRED-SS/<p>.ss2   PSIPRED VFORMAT: 2 header lines, per residue
                            position, letter, state, coil/helix/strand
  data/q8_output/<p'>       eight-state prediction: 8 probabilities a line
  data/HMM/<p>.hhm          HHpred HMM: header, "#", NULL, HMM, transition
                            header, begin state, then per match state an
                            emission line, a transition line (Neff 8th) and a
                            blank line, then "//"
  data/TRN/<p>.tor          torsion label file: "#" comments, then per residue
                            13 fields and the labels from field 13 on
  p.p2.c.k.mat              residue property matrix: a short header, then one
                            line of 16 numbers per residue, in A R N D ... order
  cluster/matrix.txt        decoy-clustering score matrix: "PDB  :" decoy lines
                            and "MS :  " score lines in fixed columns
  cluster/centres.txt       cluster centre names, one a line

Proteins: 1tstA (30 residues, the fewest written; its eight-state file is
"1tsta", and a "1tstA" of another width stands beside it), 2drp1 (34
residues, the sequence of mustang-testdata's 2drp1, folded by the gated
sampler test) and 1shr (29 profile rows: dropped). list.txt names all
three.

golden/ holds what quennel must write, worked out here from the same
numbers, independently of quennel: golden/<options>/Quennel/<p>.pretag for
"-s 1 -H 1", "-s 2", "-m 1" and "-c 1", golden/l0/Merge/cnf_train.dat for
"-l 0", and golden/cluster/res.L<k> for "-M matrix.txt -C centres.txt".

model/ is a gated CNF model (scripts/make_gated_model.py, order 2, labels
f0..f3 and d0) whose rows are 24 numbers wide: what "-s 1 -H 1" writes.

Run from anywhere; the files are rewritten byte for byte:
  scripts/make_quennel_fixtures.py
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
OUT = os.path.join(REPO, "tests", "data", "quennel")

LETTERS = "ARNDCQEGHILKMFPSTWYV"
PROTEINS = {
    "1tstA": "MKVLAEGSTWRNDCQHIPFYAGLKEVTSRD",  # 30
    "2drp1": "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR",  # 34, mustang-testdata 2drp1
    "1shr": "MKVLAEGSTWRNDCQHIPFYAGLKEVTSR",  # 29: too short
}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


class Protein:
    def __init__(self, name, seq, rng):
        self.name, self.seq = name, seq
        n = len(seq)
        self.scores = [[rng.randint(-9, 12) for _ in range(20)] for _ in range(n)]
        self.pct = [[rng.choice((0, 0, 0, rng.randint(1, 60))) for _ in range(20)] for _ in range(n)]
        # Hand-checked cells: a negative percentage reads as 0, 12 as 0.120;
        # with -m 1 a score of -3 is -0.375; row 3 has no percentage above 0.
        self.pct[0][0], self.pct[0][1], self.scores[0][0] = -5, 12, -3
        self.pct[3] = [0] * 20
        self.ss = []
        for _ in range(n):
            c, h = rng.random(), rng.random()
            total = c + h + rng.random()
            self.ss.append((c / total, h / total, 1 - c / total - h / total))
        self.q8 = []
        for _ in range(n):
            v = [rng.random() for _ in range(8)]
            self.q8.append(" ".join("%.3f" % (x / sum(v)) for x in v))
        self.neff = [rng.choice((1000, rng.randint(1000, 14000))) for _ in range(n)]
        self.labels = [rng.choice(("d0", "-1", "f12", "f3", "7", "h1")) for _ in range(n)]


def psp_text(p):
    head = ("\nLast position-specific scoring matrix computed, weighted observed percentages rounded down,"
            " information per position, and relative weight of gapless real matches to pseudocounts\n")
    head += "         " + "".join("%4s" % a for a in LETTERS) + " " + "".join("%4s" % a for a in LETTERS) + "\n"
    rows = []
    for i, aa in enumerate(p.seq):
        rows.append("%5d %s  " % (i + 1, aa) + "".join("%4d" % s for s in p.scores[i]) + " " +
                    "".join("%4d" % x for x in p.pct[i]) + "  %4.2f %4.2f\n" % (0.5 + i % 7 * 0.11, 0.31))
    tail = ("\n                      K         Lambda\nStandard Ungapped    0.1381     0.3167\n"
            "Standard Gapped      0.0410     0.2670\nPSI Ungapped         0.1560     0.3227\n"
            "PSI Gapped           0.0461     0.2670\n")
    return head + "".join(rows) + tail


def ss2_text(p):
    lines = ["# PSIPRED VFORMAT (PSIPRED V4.0)\n", "\n"]
    for i, (aa, (c, h, e)) in enumerate(zip(p.seq, p.ss)):
        state = "CHE"[max(range(3), key=lambda k: (c, h, e)[k])]
        lines.append("%4d %s %s  %6.3f %6.3f %6.3f\n" % (i + 1, aa, state, c, h, e))
    return "".join(lines)


def hhm_text(p):
    n = len(p.seq)
    out = ["HHsearch 1.5\n", "NAME  %s synthetic\n" % p.name, "FAM   \n", "FILE  %s\n" % p.name,
           "COM   hhmake -i %s.a3m -o %s.hhm\n" % (p.name, p.name), "DATE  Mon Jan  6 12:00:00 2014\n",
           "LENG  %d match states, %d columns in multiple alignment\n" % (n, n), "FILT  32 out of 35 sequences\n",
           "NEFF  4.1\n", "SEQ\n", ">ss_pred PSIPRED predicted secondary structure\n",
           "C" * n + "\n", ">%s\n" % p.name, p.seq + "\n", "#\n",
           "NULL   " + "\t".join(str(3000 + 37 * k) for k in range(20)) + "\t\n",
           "HMM    " + "\t".join("ACDEFGHIKLMNPQRSTVWY") + "\t\n",
           "       M->M\tM->I\tM->D\tI->M\tI->I\tD->M\tD->D\tNeff\tNeff_I\tNeff_D\n",
           "       0\t*\t*\t0\t*\t0\t*\t*\t*\t*\t\n"]
    for i, aa in enumerate(p.seq):
        emissions = ["*"] * 20
        emissions["ACDEFGHIKLMNPQRSTVWY".index(aa)] = "0"
        out.append("%s %-4d " % (aa, i + 1) + "\t".join(emissions) + "\t%d\n" % (i + 1))
        out.append("       0\t*\t*\t*\t*\t*\t*\t%d\t0\t0\t\n" % p.neff[i])
        out.append("\n")
    out.append("//\n")
    return "".join(out)


def tor_text(p):
    out = ["# synthetic torsion label file: index residue ss phi psi omega theta tau x y z acc dist labels...\n"]
    for i, aa in enumerate(p.seq):
        fields = [str(i + 1), aa, "C", "-60.0", "-45.0", "180.0", "91.0", "50.0", "1.0", "2.0", "3.0", "0.4", "0.1",
                  p.labels[i], "x%d" % (i % 3)]
        out.append(" ".join(fields) + "\n")
        if i == 4:
            out.append("\n# a comment between residues\n")
    return "".join(out)


def property_lines(rng):
    return [" ".join("%.4f" % rng.uniform(-2, 2) for _ in range(16)) for _ in LETTERS]


def neff_text(thousandths):
    # Single precision, then "%5f".
    return "%5f" % struct.unpack("f", struct.pack("f", thousandths / 1000.0))[0]


def torsion_label(token):
    if token in ("d0", "-1"):
        return "100"
    return token if token[0].isdigit() else token[1:]


def pretag_rows(p, ss_mode=0, neff=False, score_matrix=False, properties=None):
    rows = []
    for i, aa in enumerate(p.seq):
        prefix = ""
        if ss_mode == 1:
            c, h, e = p.ss[i]
            prefix = "".join("%.3f " % x for x in (c, h, e))
        elif ss_mode == 2:
            prefix = p.q8[i] + " "
        if neff:
            prefix += neff_text(p.neff[i]) + " "
        values = [s / 8 for s in p.scores[i]] if score_matrix else [max(x, 0) / 100 for x in p.pct[i]]
        row = prefix + "".join(" %.3f" % v for v in values)
        if properties:
            row += " " + properties[LETTERS.index(aa)]
        rows.append(row + "\n")
    return rows


def cluster_files():
    decoys = [(1, "dec1.pdb"), (2, "dec2.pdb"), (17, "dec17.pdb"), (4, "dec4.pdb"), (12999, "dec12999.pdb")]
    # Cells (row, col) -> value; rows are read at the centre's id.
    cells = {(2, 1): 0.55, (2, 2): 1.0, (2, 17): 0.4, (2, 4): 0.39, (2, 12999): 0.812,
             (1, 2): 0.7, (4, 2): 0.9, (4, 1): 0.45, (4, 12999): 0.401}
    lines = ["INFO  : synthetic decoy-clustering matrix\n"]
    lines += ["PDB  :  %6d  %s\n" % (i, name) for i, name in decoys]
    lines += ["MS :  %5d %6d%6.3f\n" % (r, c, v) for (r, c), v in sorted(cells.items())]
    lines.append("END\n")
    centres = ["dec2.pdb", "x", "", "dec4.pdb", "dec9.pdb"]
    golden = []
    for name in [c for c in centres if len(c) >= 2]:
        ids = [i for i, n in decoys if n == name]
        text = ""
        if ids:
            for i, n in decoys:
                v = cells.get((ids[-1], i), 0.0)
                if v > 0.4:
                    text += "%s %s\n" % (n, "%g" % v)
        golden.append(text)
    return "".join(lines), "".join(c + "\n" for c in centres), golden


def main(argv):
    # No options: --help and a stray argument are answered before the old
    # fixtures are removed.
    argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter).parse_args(argv)
    rng = random.Random(2718)
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    data = os.path.join(OUT, "data")
    proteins = {name: Protein(name, seq, rng) for name, seq in PROTEINS.items()}
    for p in proteins.values():
        n = 29 if p.name == "1shr" else len(p.seq)
        write(os.path.join(data, "PSP", p.name + ".psp"), psp_text(p))
        write(os.path.join(data, "PSIPRED-SS", p.name + ".ss2"), ss2_text(p))
        q8 = p.name[:4] + p.name[4].lower() if len(p.name) == 5 else p.name
        write(os.path.join(data, "q8_output", q8), "".join(line + "\n" for line in p.q8[:n]))
        write(os.path.join(data, "HMM", p.name + ".hhm"), hhm_text(p))
        write(os.path.join(data, "TRN", p.name + ".tor"), tor_text(p))
    # The file a 5-character name must not read: its own name, other width.
    write(os.path.join(data, "q8_output", "1tstA"), "".join("0.5 0.5 0.5\n" for _ in range(30)))
    write(os.path.join(OUT, "list.txt"), "1tstA\n2drp1\n1shr\n")

    props = property_lines(rng)
    write(os.path.join(OUT, "p.p2.c.k.mat"), "# synthetic residue properties, one line per residue\n" +
          "".join(line + "\n" for line in props))

    matrix, centres, golden = cluster_files()
    write(os.path.join(OUT, "cluster", "matrix.txt"), matrix)
    write(os.path.join(OUT, "cluster", "centres.txt"), centres)
    for k, text in enumerate(golden):
        write(os.path.join(OUT, "golden", "cluster", "res.L%d" % (k + 1)), text)

    written = [proteins["1tstA"], proteins["2drp1"]]
    runs = {"s1H1": dict(ss_mode=1, neff=True), "s2": dict(ss_mode=2), "m1": dict(score_matrix=True),
            "c1": dict(properties=props)}
    for run, options in runs.items():
        for p in written:
            rows = pretag_rows(p, **options)
            write(os.path.join(OUT, "golden", run, "Quennel", p.name + ".pretag"), "%d\n" % len(rows) + "".join(rows))
    # Labelled: the header counts the list's four entries (its last line
    # feed gives an empty one) plus one.
    text = "5\n"
    for p in written:
        text += "%d\n" % len(p.seq) + "".join(pretag_rows(p)) + "".join(torsion_label(t) + "\n" for t in p.labels)
    write(os.path.join(OUT, "golden", "l0", "Merge", "cnf_train.dat"), text)

    model = os.path.join(OUT, "model")
    os.makedirs(model)
    subprocess.run([sys.executable, os.path.join(HERE, "make_gated_model.py"), "--order", "2", "--labels", "5",
                    "--gates", "3", "--window", "3", "--dim", "25", "--seed", "27", "--drop", "0",
                    "--scale", "0.2", "--weights", os.path.join(model, "cnf.weights"),
                    "--label-file", os.path.join(model, "cnf_label.dat")], check=True)
    write(os.path.join(model, "option.txt"), "# gated fixture model for quennel's 24-column pretag rows\n"
          "model=2\norder=2\nmodel_file=cnf.weights\ncnf_label_file=cnf_label.dat\n")
    os.symlink("../../../../examples/config/BBQ.dat", os.path.join(model, "BBQ.dat"))
    os.makedirs(os.path.join(model, "config"))
    os.symlink("../../../../../examples/config/sidechain.comm", os.path.join(model, "config", "sidechain.comm"))


if __name__ == "__main__":
    main(sys.argv[1:])
