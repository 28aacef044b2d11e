#!/usr/bin/env python3
"""Derive the example's theta/tau model files and protein inputs from real
structures (Debian's theseus-examples) and write them under examples/.

Training chains: the lactate dehydrogenase and trypsin families of
theseus-examples (the families the BBQ table was derived from), without
near-duplicates (a chain sharing more than half of its sequence 4-mers with a
chain taken before it is left out). Example protein: stromal cell-derived factor 1 (2sdf,
model 1, 67 residues), a chemokine, a family the training set does not hold.

What is written (paths relative to examples/):
  config/fb5_clusters.txt   FB5 cluster file: the Cα unit vectors of the
                            training chains (the direction of Cα i+1 in the
                            frame of Cα i-2, i-1, i, as the moves define it)
                            clustered by spherical k-means into K clusters,
                            each fitted with Kent's moment estimates (Kent,
                            JRSS B 44:71, 1982). Cluster k is label "f<k>";
                            clusters are numbered by decreasing size.
  config/fragments.lib      fragment library: per cluster, the five-Cα
                            window (i-2 .. i+2) of a member residue i that
                            lies closest (least summed RMSD) to the others
  probT.txt, 2probT.txt     label statistics of three and two consecutive
                            cluster numbers: ProbT[a][b][c] = P(c | a, b) and
                            Prob2[a][b] = P(a, b), so that the reference score
                            of a label sequence is its log-probability under a
                            second-order Markov chain
  model/option.txt, model/templates.txt, model/model.txt
                            first-order CRF-path label model trained with
                            cnftrain on tagged pretag files of the training
                            chains (labels "d0" at positions 0, 1 and n-1 as
                            the search sets them, "f<k>" elsewhere; features
                            from residue type, three-state secondary
                            structure assigned by mkdssp from the native
                            chain, and the chain-end mark)
  model2/option.txt, model2/templates.txt, model2/model.txt
                            second-order CRF-path label model (tessarin2's)
                            with the same labels and templates, trained with
                            cnftrain on every sixth training piece (the
                            second-order trainer's passes cost L^3 per
                            residue, so the full set would take long)
  protein/2sdf.{seq,newss,horiz,pretag}, native/2sdf.pdb
                            the example protein's inputs and native structure

Secondary structure: mkdssp 4 (Debian's dssp) on the native coordinates,
reduced to three states (H G I -> H, E B -> E, else C). It stands in for a
predicted secondary structure; the confidences in 2sdf.horiz are all 9.

Every step is deterministic (seeded k-means, sorted inputs, fixed number
formats, the CNF trainer's deterministic L-BFGS), so a rerun on the same
packages regenerates the files bit for bit.

    python3 scripts/derive_example_data.py --cnftrain build/tools/cnftrain/cnftrain
"""

import debian_python

if __name__ == "__main__":
    debian_python.rerun_where_missing("gemmi")

import argparse
import glob
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

from chains import StructureError, require_debian_module
from corpus import THESEUS, distinct_chains, dssp_three_state, pdb_text, read_first_chain, \
    sequence_of, unbroken_runs

gemmi = require_debian_module("gemmi", "python3-gemmi")

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

TRAINING_FAMILIES = ["ldh", "trypsins"]
EXAMPLE_FILE = os.path.join(THESEUS, "2sdf.pdb.gz")
EXAMPLE_NAME = "2sdf"

NUM_CLUSTERS = 70        # the moves may force "f67"; the label tables stop at 99
KMEANS_SEED = 1729
KMEANS_ITERATIONS = 40
FRAG_LEN = 5
MEDOID_CANDIDATES = 24   # members nearest the mean direction tried as representatives
MEDOID_SAMPLE = 200      # members each candidate is compared with
MIN_PIECE = 12           # shorter pieces are left out of the training set
# The second-order label model is trained on every this-many-th training
# piece: its trainer's passes cost L^3 per residue (L = 72 labels).
SECOND_ORDER_PIECE_STEP = 6

# Feature templates of the example model. Pretag columns: 0 amino acid,
# 1 secondary structure (H, E, C), 2 chain-end mark (S start, E end, M
# middle), 3 native label.
TEMPLATES = """\
# Feature templates of the example label model (scripts/derive_example_data.py).
# Pretag columns: 0 amino acid, 1 secondary structure (H E C), 2 chain-end
# mark (S: first two residues, E: last residue, M: elsewhere), 3 native label.
U01:(0,0)
U02:(-1,0)
U03:(1,0)
U04:(-2,0)
U05:(2,0)
U06:(0,1)
U07:(-1,1)
U08:(1,1)
U09:(-2,1)
U10:(2,1)
U11:(0,0):(0,1)
U12:(-1,1):(0,1):(1,1)
U13:(0,2)
"""

OPTIONS = """\
# CNF options of the example{what} label model (scripts/derive_example_data.py).
model=1
order={order}
model_file=model.txt
f_rare_threshold=10
cp_rare_threshold=4
num_iterations={iterations}
sigma_square=10
eps_for_convergence=0.0001
is_logging=0
debug_level=0
"""


# --- vectors -----------------------------------------------------------------
# Points and unit vectors are kept as (x, y, z) tuples, which sort and compare;
# the arithmetic is gemmi.Vec3's. Debian's gemmi (0.5) divides a Vec3 by a
# single-precision number, so unit() divides the components.

def dot(a, b):
    return gemmi.Vec3(*a).dot(gemmi.Vec3(*b))


def unit(a):
    """a (a gemmi.Vec3) over its length; None when it has next to none."""
    n = a.length()
    if not n > 1e-6:
        return None
    return gemmi.Vec3(a.x / n, a.y / n, a.z / n)


def theta_tau_vector(s0, s1, s2, s3):
    """Direction of s3 - s2 in the frame of s0, s1, s2 (the moves' frame)."""
    s0, s1, s2, s3 = (gemmi.Vec3(*s) for s in (s0, s1, s2, s3))
    x = unit(s1 - s2)
    z = unit((s2 - s1).cross(s0 - s1))
    if x is None or z is None:
        return None
    y = unit(x.cross(z))
    d = unit(s3 - s2)
    if y is None or d is None:
        return None
    v = unit(gemmi.Vec3(d.dot(x), d.dot(y), d.dot(z)))
    return None if v is None else tuple(v)


class Piece:
    """A run of residues without chain break: sequence, secondary structure, Cα, unit vectors."""

    def __init__(self, seq, ss, cas):
        self.seq = seq
        self.ss = ss
        self.cas = cas
        n = len(cas)
        self.vectors = [None] * n
        for i in range(2, n - 1):
            self.vectors[i] = theta_tau_vector(cas[i - 2], cas[i - 1], cas[i], cas[i + 1])
        self.labels = None


def split_pieces(residues, ss):
    out = []
    for run in unbroken_runs(residues, ss):
        if len(run) < MIN_PIECE:
            continue
        piece = Piece("".join(r[0] for r in run), "".join(r[1] for r in run), [r[2] for r in run])
        if all(piece.vectors[i] is not None for i in range(2, len(run) - 1)):
            out.append(piece)
    return out


def training_pieces(workdir):
    files = []
    for family in TRAINING_FAMILIES:
        files.extend(sorted(glob.glob(os.path.join(THESEUS, family, "*.pdb.gz"))))
    if not files:
        sys.exit("derive_example_data: no training structures (is theseus-examples installed?)")
    pieces = []
    chains = 0
    # Near-duplicates are left out in sorted file order.
    for path, residues in distinct_chains(files):
        ss = dssp_three_state(residues, os.path.basename(path), workdir)
        if ss is None:
            print("derive_example_data: mkdssp failed on %s; left out" % path, file=sys.stderr)
            continue
        chains += 1
        pieces.extend(split_pieces(residues, ss))
    return chains, pieces


# --- clusters ----------------------------------------------------------------

def kmeans(points, k, seed, iterations):
    """Spherical k-means (cosine similarity) with k-means++ seeding from a fixed seed."""
    rng = random.Random(seed)
    centres = [points[int(rng.random() * len(points))]]
    nearest = [2.0 - 2.0 * dot(p, centres[0]) for p in points]
    while len(centres) < k:
        total = math.fsum(nearest)
        target = rng.random() * total
        acc = 0.0
        chosen = len(points) - 1
        for i, d in enumerate(nearest):
            acc += d
            if acc > target:
                chosen = i
                break
        c = points[chosen]
        centres.append(c)
        for i, p in enumerate(points):
            d = 2.0 - 2.0 * dot(p, c)
            if d < nearest[i]:
                nearest[i] = d
    assignment = [0] * len(points)
    for _ in range(iterations):
        assignment = assign(points, centres)
        sums = [[0.0, 0.0, 0.0] for _ in range(k)]
        for p, a in zip(points, assignment):
            s = sums[a]
            s[0] += p[0]
            s[1] += p[1]
            s[2] += p[2]
        moved = False
        for j in range(k):
            c = unit(gemmi.Vec3(*sums[j]))
            if c is None:
                continue  # an empty cluster keeps its centre
            c = tuple(c)
            if c != centres[j]:
                moved = True
            centres[j] = c
        if not moved:
            break
    return centres, assign(points, centres)


def assign(points, centres):
    out = []
    for p in points:
        x, y, z = p
        sims = [cx * x + cy * y + cz * z for cx, cy, cz in centres]
        out.append(sims.index(max(sims)))
    return out


def kent_moments(members):
    """Kent's moment estimates: axes from the mean and the scatter matrix, kappa and beta
    from the mean resultant length r1 and the ovalness r2 (Kent 1982, section 4)."""
    n = len(members)
    mean = gemmi.Vec3(*(math.fsum(p[i] for p in members) / n for i in range(3)))
    scatter = [[math.fsum(p[i] * p[j] for p in members) / n for j in range(3)] for i in range(3)]
    r1 = mean.length()
    g1 = unit(mean)
    # H rotates the north pole (1, 0, 0 in the first column) onto the mean direction.
    theta = math.acos(max(-1.0, min(1.0, g1[0])))
    phi = math.atan2(g1[2], g1[1])
    ct, st, cp, sp = math.cos(theta), math.sin(theta), math.cos(phi), math.sin(phi)
    h = [[ct, -st, 0.0], [st * cp, ct * cp, -sp], [st * sp, ct * sp, cp]]
    b = matmul(transpose(h), matmul(scatter, h))
    psi = 0.5 * math.atan2(2.0 * b[1][2], b[1][1] - b[2][2])
    cs, ss = math.cos(psi), math.sin(psi)
    k = [[1.0, 0.0, 0.0], [0.0, cs, -ss], [0.0, ss, cs]]
    g = matmul(h, k)
    t = matmul(transpose(g), matmul(scatter, g))
    r2 = t[1][1] - t[2][2]
    axes = [tuple(g[i][c] for i in range(3)) for c in range(3)]
    if r2 < 0:  # keep the major axis second
        r2 = -r2
        axes[1], axes[2] = axes[2], axes[1]
    axes[2] = tuple(gemmi.Vec3(*axes[0]).cross(gemmi.Vec3(*axes[1])))  # right-handed frame
    lo = max(2.0 - 2.0 * r1 - r2, 1e-6)
    hi = 2.0 - 2.0 * r1 + r2
    kappa = 1.0 / lo + 1.0 / hi
    beta = 0.5 * (1.0 / lo - 1.0 / hi)
    return kappa, beta, axes


def matmul(a, b):
    return [[a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] for j in range(3)] for i in range(3)]


def transpose(a):
    return [[a[j][i] for j in range(3)] for i in range(3)]


def fmt(x):
    s = "%.6f" % x
    return "0.000000" if s == "-0.000000" else s


def write_fb5(path, fits):
    out = ['<?xml version="1.0"?>\n', '<FB5_Emission num_nodes="%d">\n' % len(fits)]
    for k, (kappa, beta, axes, size) in enumerate(fits):
        g1 = axes[0]
        theta = math.degrees(math.acos(max(-1.0, min(1.0, g1[0]))))
        tau = math.degrees(math.atan2(g1[2], g1[1]))
        out.append('<H h="%d">\n' % k)
        out.append("  <Beta> %s </Beta>\n" % fmt(beta))
        out.append("  <Kappa> %s </Kappa>\n" % fmt(kappa))
        for n, g in enumerate(axes):
            out.append('  <Gamma n="%d"> %s %s %s </Gamma>\n' % (n, fmt(g[0]), fmt(g[1]), fmt(g[2])))
        out.append("  <Mean_Theta_Tau> %.2f %.2f </Mean_Theta_Tau>\n" % (theta, tau))
        out.append("  <Members> %d </Members>\n" % size)
        out.append("</H>\n")
    out.append("</FB5_Emission>\n")
    write(path, "".join(out))


# --- fragments ---------------------------------------------------------------

def centred(window):
    c = [math.fsum(p[i] for p in window) / len(window) for i in range(3)]
    return [(p[0] - c[0], p[1] - c[1], p[2] - c[2]) for p in window]


def rmsd(a, b):
    """Least RMSD of two point sets after superposition."""
    return gemmi.superpose_positions([gemmi.Position(*p) for p in a], [gemmi.Position(*q) for q in b]).rmsd


def representative_windows(pieces, centres):
    """Per cluster, the five-Cα window of the member that is nearest the others."""
    windows = []
    for k, centre in enumerate(centres):
        members = []
        for pi, piece in enumerate(pieces):
            n = len(piece.cas)
            for i in range(2, n - 2):
                if piece.labels[i] == k:
                    members.append((-dot(piece.vectors[i], centre), pi, i))
        members.sort()
        candidates = members[:MEDOID_CANDIDATES]
        step = max(1, len(members) // MEDOID_SAMPLE)
        sample = [centred(pieces[pi].cas[i - 2:i + 3]) for _, pi, i in members[::step][:MEDOID_SAMPLE]]
        best = None
        for _, pi, i in candidates:
            w = centred(pieces[pi].cas[i - 2:i + 3])
            score = math.fsum(rmsd(w, other) for other in sample)
            if best is None or score < best[0]:
                best = (score, w)
        windows.append(best[1])
    return windows


def write_fragments(path, windows):
    header = ["# Fragment library of the example theta/tau model (scripts/derive_example_data.py):",
              "# one %d-residue Calpha window per FB5 cluster, in cluster order (fragment k is label" % FRAG_LEN,
              "# f<k>). Each window is the training window i-2 .. i+2 around a residue i of the",
              "# cluster that lies nearest the other members by least RMSD; coordinates in",
              "# Angstrom, centred on the window's centroid. Records are separated by a line of '*'."]
    header += ["#"] * (20 - len(header))
    out = [h + "\n" for h in header]
    for k, w in enumerate(windows):
        out.append("*" * 10 + " f%d\n" % k)
        for p in w:
            out.append("%8.3f %8.3f %8.3f\n" % (fix0(p[0]), fix0(p[1]), fix0(p[2])))
    write(path, "".join(out))


def fix0(x):
    return 0.0 if abs(x) < 0.0005 else x


# --- label statistics --------------------------------------------------------

def label_statistics(pieces):
    pairs = {}
    triples = {}
    for piece in pieces:
        lab = piece.labels
        n = len(lab)
        for i in range(2, n - 1):
            if i + 1 <= n - 2:
                key = (lab[i], lab[i + 1])
                pairs[key] = pairs.get(key, 0) + 1
            if i + 2 <= n - 2:
                key = (lab[i], lab[i + 1], lab[i + 2])
                triples[key] = triples.get(key, 0) + 1
    return pairs, triples


def write_label_statistics(path2, path3, pairs, triples):
    total = sum(pairs.values())
    write(path2, "".join("%d %d %.6g\n" % (a, b, pairs[(a, b)] / total) for a, b in sorted(pairs)))
    context = {}
    for (a, b, c), n in triples.items():
        context[(a, b)] = context.get((a, b), 0) + n
    write(path3, "".join("%d %d %d %.6g\n" % (a, b, c, triples[(a, b, c)] / context[(a, b)])
                         for a, b, c in sorted(triples)))


# --- pretag files and the label model ----------------------------------------

def end_mark(i, n):
    return "S" if i < 2 else "E" if i == n - 1 else "M"


def label_name(labels, i):
    n = len(labels)
    return "d0" if i in (0, 1, n - 1) else "f%d" % labels[i]


def pretag_rows(piece):
    n = len(piece.seq)
    return "".join("%s %s %s %s\n" % (piece.seq[i], piece.ss[i], end_mark(i, n), label_name(piece.labels, i))
                   for i in range(n))


def train_model(cnftrain, model_dir, pieces, workdir, iterations, order=1):
    write(os.path.join(model_dir, "templates.txt"), TEMPLATES)
    what = "'s second-order" if order == 2 else ""
    write(os.path.join(model_dir, "option.txt"), OPTIONS.format(what=what, order=order, iterations=iterations))
    train = os.path.join(workdir, "train.pretag" if order == 1 else "train%d.pretag" % order)
    write(train, "\n".join(pretag_rows(p) for p in pieces))
    result = subprocess.run([cnftrain, model_dir, "option.txt", "templates.txt", train],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stderr[-2000:])
        sys.exit("derive_example_data: cnftrain failed (status %d)" % result.returncode)
    print(result.stdout.strip(), file=sys.stderr)


# --- example protein ---------------------------------------------------------

def example_protein(out, centres, workdir):
    residues = read_first_chain(EXAMPLE_FILE)
    ss = dssp_three_state(residues, "CYTOKINE " + EXAMPLE_NAME.upper(), workdir)
    if ss is None:
        sys.exit("derive_example_data: mkdssp failed on " + EXAMPLE_FILE)
    seq = sequence_of(residues)
    cas = [r[2]["CA"][0] for r in residues]
    piece = Piece(seq, ss, cas)
    piece.labels = [0] * len(cas)
    for i in range(2, len(cas) - 1):
        piece.labels[i] = assign([piece.vectors[i]], centres)[0]
    n = len(seq)
    protein = os.path.join(out, "protein")
    write(os.path.join(protein, EXAMPLE_NAME + ".seq"),
          ">%s stromal cell-derived factor 1 (theseus-examples 2sdf.pdb, model 1)\n%s\n" % (EXAMPLE_NAME, seq))
    write(os.path.join(protein, EXAMPLE_NAME + ".newss"),
          ">%s secondary structure of the native (mkdssp, three states)\n%s\n" % (EXAMPLE_NAME, ss))
    lines = ["# PSIPRED-style layout; the native's mkdssp assignment with confidence 9 throughout\n"]
    for s in range(0, n, 60):
        lines.append("\nConf: %s\n" % ("9" * len(seq[s:s + 60])))
        lines.append("Pred: %s\n" % ss[s:s + 60])
        lines.append("  AA: %s\n" % seq[s:s + 60])
    write(os.path.join(protein, EXAMPLE_NAME + ".horiz"), "".join(lines))
    write(os.path.join(protein, EXAMPLE_NAME + ".pretag"), pretag_rows(piece))
    # The native: model 1's heavy atoms, residues numbered from 1 like the decoys.
    text = pdb_text(residues, "CYTOKINE 2SDF MODEL 1 (THESEUS-EXAMPLES)")
    write(os.path.join(out, "native", EXAMPLE_NAME + ".pdb"), text)
    return seq, ss


# --- driver ------------------------------------------------------------------

def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cnftrain", required=True, help="the cnftrain program (build/tools/cnftrain/cnftrain)")
    parser.add_argument("--out", default=os.path.join(REPO, "examples"), help="output folder")
    parser.add_argument("--iterations", type=int, default=40, help="training iterations of the label model")
    parser.add_argument("--iterations2", type=int, default=10,
                        help="training iterations of the second-order label model")
    parser.add_argument("--work", help="keep the intermediate files (training pretag, mkdssp runs) in this folder")
    args = parser.parse_args()
    if shutil.which("mkdssp") is None:
        sys.exit("derive_example_data: mkdssp not found (Debian package dssp)")
    cnftrain = os.path.abspath(args.cnftrain)
    out = os.path.abspath(args.out)

    with tempfile.TemporaryDirectory() as tmp:
        workdir = os.path.abspath(args.work) if args.work else tmp
        os.makedirs(workdir, exist_ok=True)
        chains, pieces = training_pieces(workdir)
        points = [p.vectors[i] for p in pieces for i in range(2, len(p.cas) - 1)]
        centres, assignment = kmeans(points, NUM_CLUSTERS, KMEANS_SEED, KMEANS_ITERATIONS)
        # Number the clusters by decreasing size (ties by centre), then label every residue.
        sizes = [0] * NUM_CLUSTERS
        for a in assignment:
            sizes[a] += 1
        order = sorted(range(NUM_CLUSTERS), key=lambda j: (-sizes[j], centres[j]))
        centres = [centres[j] for j in order]
        renumber = {old: new for new, old in enumerate(order)}
        members = [[] for _ in range(NUM_CLUSTERS)]
        it = iter(assignment)
        for piece in pieces:
            piece.labels = [0] * len(piece.cas)
            for i in range(2, len(piece.cas) - 1):
                k = renumber[next(it)]
                piece.labels[i] = k
                members[k].append(piece.vectors[i])
        fits = []
        for k in range(NUM_CLUSTERS):
            kappa, beta, axes = kent_moments(members[k])
            fits.append((kappa, beta, axes, len(members[k])))
        write_fb5(os.path.join(out, "config", "fb5_clusters.txt"), fits)
        write_fragments(os.path.join(out, "config", "fragments.lib"), representative_windows(pieces, centres))
        pairs, triples = label_statistics(pieces)
        write_label_statistics(os.path.join(out, "2probT.txt"), os.path.join(out, "probT.txt"), pairs, triples)
        train_model(cnftrain, os.path.join(out, "model"), pieces, workdir, args.iterations)
        train_model(cnftrain, os.path.join(out, "model2"), pieces[::SECOND_ORDER_PIECE_STEP], workdir,
                    args.iterations2, order=2)
        seq, ss = example_protein(out, centres, workdir)

    print("%d training chains, %d pieces, %d residues labelled; %d clusters (sizes %d..%d); "
          "example %s: %d residues, %s"
          % (chains, len(pieces), len(points), NUM_CLUSTERS, min(f[3] for f in fits), max(f[3] for f in fits),
             EXAMPLE_NAME, len(seq), ss), file=sys.stderr)


if __name__ == "__main__":
    try:
        main()
    except StructureError as e:
        sys.exit("derive_example_data: %s" % e)
