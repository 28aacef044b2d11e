#!/usr/bin/env python3
"""Derive the BBQ fragment table ("BBQ.dat") and the side-chain centre table
("sidechain.comm") from PDB files.

BBQ (Gront, Kmiecik & Kolinski, J. Comput. Chem. 28:1593, 2007): every run of
four consecutive Cα (i-1, i, i+1, i+2) is binned by R24 = |Cα i - Cα i+2|,
R13 = |Cα i-1 - Cα i+1| and R14 = |Cα i-1 - Cα i+2| signed by the handedness,
in 0.2 Å bins. A bin's record holds the positions of C i, O i, N i+1 and Cβ i
in the local frame built on Cα i-1, Cα i, Cα i+1 (origin at Cα i), taken from
one real member of the bin, and the number of quadrilaterals in the bin. An
average of the members is no peptide where their peptide planes point
opposite ways (it puts O a few tenths of an Å from C), so the record copies
the member nearest the mean of the bin, or, when the O positions fall into
two groups more than FLIP_SEPARATION apart, the member nearest the mean of
the larger group. A glycine member brings a virtual Cβ built from its own
backbone.

A record's bonds (BOND_LENGTHS, within BOND_TOLERANCE) must hold wherever
the record serves: Cα-C, C=O, C-N and Cα-Cβ are its own, and N i+1 to Cα
i+1 depends on where a chain of 3.8 Å Cα steps puts Cα i+1, anywhere in the
bin's R13. A bin's record is therefore the member chosen as above among
those whose bonds hold over the whole bin; a bin with no such member (cis
peptides, damaged coordinates) has none of its own. The reader serves a bin
without a record from the nearest record, whose N may then sit at another
R13: every bin a clash-free chain of 3.8 Å steps can reach is checked with
the record (or records, at equal distance) the reader would give it, and a
bin that would get unsound bonds gets a record of its own, copied from the
member of the nearest bin that holds over it (repeated until every such bin
is served soundly). The record's count is that of its own bin, 0 where no
quadrilateral of the input falls.

Side-chain centres: per residue type, the centroid of the side-chain heavy
atoms (Cβ onward) of complete side chains, in the frame X = unit(Cα i+1 -
Cα i-1), Y = unit((Cα i - Cα i-1) x (Cα i+1 - Cα i)), Z = X x Y, averaged
separately for a Cα angle above 105 degrees (open) and at or below it (closed).

Structures are read through gemmi (Debian's python3-gemmi, scripts/chains.py);
the output is a function of the input files and their order alone, so a rerun
regenerates it bit for bit.

Default input: the lactate dehydrogenase and trypsin families of Debian's
theseus-examples (the cytochromes and mustang-testdata's zinc fingers are kept
out, for testing the table on families it has not seen):
    python3 scripts/derive_bbq_tables.py --out examples/config
"""

import debian_python

if __name__ == "__main__":
    debian_python.rerun_where_missing("gemmi")

import argparse
import glob
import math
import os
import sys

from chains import PROTEIN, StructureError, ca_joined, polymer_chains, require_debian_module
from corpus import THREE_TO_ONE

gemmi = require_debian_module("gemmi", "python3-gemmi")

THESEUS = "/usr/share/doc/theseus/examples"
DEFAULT_FAMILIES = ["ldh", "trypsins"]

BIN_WIDTH = 0.2
MAX_RECORDS = 6000
MAX_KEY = 700000
OPEN_ANGLE = 1.8325941666666665  # 105 degrees as the assembly takes it
# O of a peptide plane turned over lies 2.5-4 Å from where it was; the O
# positions of one orientation spread over less than 1.5 Å.
FLIP_SEPARATION = 2.0
# Ideal bond lengths (Å) and the deviation a record may show wherever it
# serves: tighter than the 0.15 Å a rebuilt chain is held to, leaving room for
# the three decimals of a decoy file and the single precision of a trace.
BOND_LENGTHS = {"CA-C": 1.52, "C-O": 1.23, "C-N": 1.33, "N-CA": 1.46, "CA-CB": 1.53}
BOND_TOLERANCE = 0.10
CA_STEP = 3.8  # trans Cα-Cα distance of the chains the table rebuilds
CLASH_DISTANCE = 4.0  # the search keeps Cα two or more apart at least this far

BACKBONE = {"N", "CA", "C", "O", "OXT"}
SIDE_CHAIN_SIZE = {
    "ALA": 1, "ARG": 7, "ASN": 4, "ASP": 4, "CYS": 2, "GLN": 5, "GLU": 5,
    "HIS": 6, "ILE": 4, "LEU": 4, "LYS": 5, "MET": 4, "PHE": 7, "PRO": 3,
    "SER": 2, "THR": 3, "TRP": 10, "TYR": 8, "VAL": 3,
}


# --- vectors -----------------------------------------------------------------
# Atom positions are gemmi.Vec3. Debian's gemmi (0.5) multiplies and divides a
# Vec3 by a single-precision number, so scaling is done on the components.

def dist(a, b):
    dx, dy, dz = a[0] - b[0], a[1] - b[1], a[2] - b[2]
    return math.sqrt(dx * dx + dy * dy + dz * dz)


def unit(a):
    n = a.length()
    if not n > 1e-6:
        return None
    return gemmi.Vec3(a.x / n, a.y / n, a.z / n)


# --- structure reading ---------------------------------------------------------

def read_chains(path):
    """Protein chains of the first model as lists of (residue name, {atom:
    gemmi.Vec3}): heavy atoms, first alternate locations, the 20 amino acids only (a
    modified residue breaks the chain, as a missing one does)."""
    return [[(r.name, {name: gemmi.Vec3(*atom[0]) for name, atom in r.atoms.items()}) for r in chain.residues
             if r.name in THREE_TO_ONE]
            for chain in polymer_chains(path) if chain.kind == PROTEIN]


def pieces(chain):
    """Runs of residues with a Cα each and no chain break between them."""
    run = []
    for res in chain:
        ca = res[1].get("CA")
        if ca is None:
            if run:
                yield run
            run = []
            continue
        if run and not ca_joined(run[-1][1]["CA"], ca):
            yield run
            run = []
        run.append(res)
    if run:
        yield run


# --- BBQ table ---------------------------------------------------------------

def bbq_key(x, y, z):
    if z >= 0:
        return (x - 20) + 64 * (y - 20) + 4096 * (z - 20)
    return (x - 20) + 64 * (y - 20) + 4096 * (-z - 20 + 128)


def key_in_range(x, y, z):
    return (20 <= x <= 83 and 20 <= y <= 83 and (20 <= z <= 120 or -62 <= z <= -20)
            and 0 <= bbq_key(x, y, z) < MAX_KEY)


def quad_bins(s0, s1, s2, s3):
    r13 = dist(s0, s2)
    r24 = dist(s1, s3)
    r14 = dist(s0, s3)
    if (s1 - s0).cross(s2 - s1).dot(s3 - s2) < 0:
        r14 = -r14
    # int() truncates toward zero, as the reader's bins do
    return int(r24 / BIN_WIDTH), int(r13 / BIN_WIDTH), int(r14 / BIN_WIDTH)


def bbq_frame(s0, s1, s2):
    v12 = unit(s1 - s0)
    v23 = unit(s2 - s1)
    if v12 is None or v23 is None:
        return None
    e0 = unit(v12 + v23)
    e1 = unit(v12 - v23)
    if e0 is None or e1 is None:
        return None
    return e0, e1, e0.cross(e1)


def local(frame, origin, p):
    d = p - origin
    return (d.dot(frame[0]), d.dot(frame[1]), d.dot(frame[2]))


def virtual_cb(n, ca, c):
    # Ideal Cβ from the backbone (the constant form used by trRosetta and others).
    b = ca - n
    cc = c - ca
    a = b.cross(cc)
    return gemmi.Vec3(*(-0.58273431 * a[i] + 0.56802827 * b[i] - 0.54067466 * cc[i] + ca[i]
                        for i in range(3)))


class Accumulator:
    def __init__(self):
        self.n = 0
        self.sum = [0.0, 0.0, 0.0]

    def add(self, p):
        self.n += 1
        for i in range(3):
            self.sum[i] += p[i]

    def mean(self):
        return tuple(s / self.n for s in self.sum)


def mean(points):
    acc = Accumulator()
    for p in points:
        acc.add(p)
    return acc.mean()


def collect_bbq(run, bins):
    """Adds every quadrilateral of a chain piece to its bin's list of members:
    (C, O, N i+1, Cβ) in the local frame; Cβ is None where it cannot be had."""
    for i in range(1, len(run) - 2):
        s = [run[j][1]["CA"] for j in range(i - 1, i + 3)]
        name, atoms = run[i]
        nxt = run[i + 1][1]
        if "C" not in atoms or "O" not in atoms or "N" not in nxt:
            continue
        frame = bbq_frame(s[0], s[1], s[2])
        if frame is None:
            continue
        b = quad_bins(*s)
        if not key_in_range(*b):
            continue
        origin = s[1]
        cb = None
        if name != "GLY" and "CB" in atoms:
            cb = local(frame, origin, atoms["CB"])
        elif name == "GLY" and "N" in atoms:
            cb = local(frame, origin, virtual_cb(atoms["N"], origin, atoms["C"]))
        bins.setdefault(bbq_key(*b), []).append((
            local(frame, origin, atoms["C"]), local(frame, origin, atoms["O"]),
            local(frame, origin, nxt["N"]), cb))


def two_groups(points):
    """Deterministic 2-means: the two centres and each point's group (0 or 1)."""
    centre = mean(points)
    a = max(range(len(points)), key=lambda i: (dist(points[i], centre), -i))
    b = max(range(len(points)), key=lambda i: (dist(points[i], points[a]), -i))
    centres = [points[a], points[b]]
    groups = None
    for _ in range(50):
        new = [0 if dist(p, centres[0]) <= dist(p, centres[1]) else 1 for p in points]
        if new == groups or 0 not in new or 1 not in new:
            groups = new
            break
        groups = new
        centres = [mean([p for p, g in zip(points, groups) if g == k]) for k in (0, 1)]
    return centres, groups


def dominant_group(members):
    """The members of the larger peptide-plane orientation (all of them when
    the bin holds one) and the mean C, O, N and Cβ of that group."""
    group = members
    if len(members) > 1:
        centres, groups = two_groups([m[1] for m in members])
        if 0 in groups and 1 in groups and dist(*centres) > FLIP_SEPARATION:
            larger = 0 if groups.count(0) >= groups.count(1) else 1
            group = [m for m, g in zip(members, groups) if g == larger]
    return group, [mean([m[a] for m in group]) for a in range(4)]


def representative(members, y_bin):
    """The member that stands for a bin of members whose bonds hold over the
    R13 of bin y_bin (None when none does): of the larger orientation where
    it can, the one nearest that orientation's mean."""
    group, means = dominant_group(members)
    in_group = set(id(m) for m in group)

    def rank(m):
        return (id(m) not in in_group, sum(dist(m[a], means[a]) ** 2 for a in range(4)))
    sound = [m for m in members if holds(m, y_bin)]
    return min(sound, key=rank) if sound else None  # the first of equals: input order decides


def ca_half_angle(r13):
    """Half the supplement of the Cα angle of a chain of CA_STEP steps whose
    R13 is r13: Cα i-1 -> i and i -> i+1 make this angle with e0."""
    cos_angle = max(-1.0, min(1.0, 1.0 - r13 * r13 / (2.0 * CA_STEP * CA_STEP)))
    return (math.pi - math.acos(cos_angle)) / 2.0


def next_ca(half):
    """Cα i+1 in the local frame, on either side of e1 from Cα i-1."""
    return (CA_STEP * math.cos(half), -CA_STEP * math.sin(half), 0.0)


def r13_range(y_bin):
    return y_bin * BIN_WIDTH, min((y_bin + 1) * BIN_WIDTH, 2.0 * CA_STEP)


def n_ca_range(n, y_bin):
    """Shortest and longest N i+1 - Cα i+1 of a record's N over every chain of
    CA_STEP steps whose R13 falls in bin y_bin. The frame is built on Cα i-1,
    i and i+1 alone, so R24 and R14 move no atom: Cα i+1 runs along an arc
    about Cα i as R13 does, and the distance to N is extreme at the arc's ends
    or where the arc passes nearest to or farthest from N."""
    low, high = r13_range(y_bin)
    first, last = ca_half_angle(high), ca_half_angle(low)
    halves = [first, last]
    turn = math.atan2(-n[1], n[0])
    for h in (turn - math.pi, turn, turn + math.pi):
        if first < h < last:
            halves.append(h)
    lengths = [dist(n, next_ca(h)) for h in halves]
    return min(lengths), max(lengths)


def written(p):
    return tuple(float("%.3f" % v) for v in p)


def within(bond, length):
    return abs(length - BOND_LENGTHS[bond]) <= BOND_TOLERANCE


def holds(record, y_bin):
    """Whether every bond a record implies, as written to the table, is sound
    wherever a chain of CA_STEP steps in bin y_bin of R13 puts Cα i+1."""
    c, o, n, cb = (written(p) for p in record)
    origin = (0.0, 0.0, 0.0)
    return (within("CA-C", dist(origin, c)) and within("C-O", dist(c, o)) and within("C-N", dist(c, n))
            and within("CA-CB", dist(origin, cb)) and reaches(record, y_bin))


def reaches(record, y_bin):
    """Whether a record's N, as written, lies at a sound distance from Cα i+1
    wherever a chain of CA_STEP steps in bin y_bin of R13 puts that Cα."""
    return all(within("N-CA", d) for d in n_ca_range(written(record[2]), y_bin))


# --- bins a chain reaches ----------------------------------------------------

def r14_range(r13, r24):
    """Shortest (cis) and longest (trans) R14 of a chain of CA_STEP steps."""
    b = CA_STEP
    t1 = math.pi - 2.0 * ca_half_angle(r13)
    t2 = math.pi - 2.0 * ca_half_angle(r24)
    along = b * math.cos(t1) - b + b * math.cos(t2)

    def r14(side):
        return math.sqrt(along * along + (b * math.sin(t1) - side * b * math.sin(t2)) ** 2)
    return r14(1.0), r14(-1.0)


def reachable_bins():
    """Every (x, y, z) bin of a quadrilateral of CA_STEP steps whose Cα two
    and three apart keep the clash distance (R13, R24, R14 of 4 Å or more),
    either handedness. The chain ends' virtual Cα keep the steps, so their
    quadrilaterals are among these."""
    lowest = int(CLASH_DISTANCE / BIN_WIDTH)
    highest = int(round(2.0 * CA_STEP / BIN_WIDTH)) - 1  # a straight chain has no frame
    steps = [i / 10.0 for i in range(11)]
    found = []
    for y in range(lowest, highest + 1):
        for x in range(lowest, highest + 1):
            short, long_ = float("inf"), 0.0
            for f in steps:
                for g in steps:
                    r13 = min((y + f) * BIN_WIDTH, 2.0 * CA_STEP)
                    r24 = min((x + g) * BIN_WIDTH, 2.0 * CA_STEP)
                    cis, trans = r14_range(r13, r24)
                    short, long_ = min(short, cis), max(long_, trans)
            for z in range(max(lowest, int(short / BIN_WIDTH)), int(long_ / BIN_WIDTH) + 1):
                found.extend([(x, y, z), (x, y, -z)])
    return sorted(found, key=lambda b: bbq_key(*b))


# --- the table ---------------------------------------------------------------

def decode_key(k):
    d = k // 4096
    return k % 64 + 20, (k // 64) % 64 + 20, d + 20 if d <= 100 else 108 - d


def nearest_bins(b, taken, offsets):
    """Every taken bin at the least Euclidean distance from bin b (the
    reader's nearest-record search, whatever it does with ties)."""
    best = None
    found = []
    for d2, o in offsets:
        if best is not None and d2 > best:
            break
        p = (b[0] + o[0], b[1] + o[1], b[2] + o[2])
        if p in taken:
            best = d2
            found.append(p)
    if not found:  # far from every record: search them all
        d2 = min(sum((p[i] - b[i]) ** 2 for i in range(3)) for p in taken)
        found = [p for p in taken if sum((p[i] - b[i]) ** 2 for i in range(3)) == d2]
    return found


def serve(b, pool):
    """A record for bin b taken from the nearest bin (by bin distance, then
    key) holding a member whose bonds hold over b's R13."""
    for _, k, members in sorted(((sum((decode_key(k)[i] - b[i]) ** 2 for i in range(3)), k, m)
                                 for k, m in pool.items()), key=lambda t: (t[0], t[1])):
        record = representative(members, b[1])
        if record is not None:
            return record
    return None


def build_table(bins):
    """Records by key: each bin's representative whose bonds hold over the
    bin's R13, then, for every bin a chain reaches whose nearest record does
    not hold there, a record of its own from the nearest bin that has one,
    until every reachable bin is served soundly. Returns the records and the
    numbers of bins left without a record of their own as unsound and of
    records served from another bin."""
    pool = {k: [m for m in members if m[3] is not None] for k, members in bins.items()}
    pool = {k: m for k, m in pool.items() if m}
    records = {}
    for k, members in pool.items():
        record = representative(members, decode_key(k)[1])
        if record is not None:
            records[k] = record
    unsound = len(pool) - len(records)
    reach = 12
    offsets = sorted(((dx * dx + dy * dy + dz * dz, (dx, dy, dz))
                      for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)
                      for dz in range(-reach, reach + 1)), key=lambda t: t[0])
    reachable = reachable_bins()
    borrowed = 0
    while True:
        taken = {decode_key(k): k for k in records}
        failing = [b for b in reachable if b not in taken and not all(
            reaches(records[taken[p]], b[1]) for p in nearest_bins(b, taken, offsets))]
        if not failing:
            return records, unsound, borrowed
        for b in failing:
            record = serve(b, pool)
            if record is None:
                sys.exit("derive_bbq_tables: no member of any bin holds its bonds over bin %s" % (b,))
            records[bbq_key(*b)] = record
            borrowed += 1


def write_bbq(bins, path):
    """Writes the table; returns the numbers of records written, of bins left
    out as unsound and of records served from another bin."""
    records, unsound, borrowed = build_table(bins)
    if len(records) > MAX_RECORDS:
        sys.exit("derive_bbq_tables: %d records; the reader holds %d" % (len(records), MAX_RECORDS))
    with open(path, "w", newline="\n") as f:
        for k in sorted(records):
            fields = [str(k)]
            for label, p in zip(("C", "O", "N", "CB"), records[k]):
                fields.append(label)
                fields.extend("%.3f" % v for v in p)
            fields.append(str(len(bins.get(k, []))))
            f.write(" ".join(fields) + "\n")
    return len(records), unsound, borrowed


# --- side-chain centres ------------------------------------------------------

def collect_side_chains(run, centres):
    for i in range(1, len(run) - 1):
        name, atoms = run[i]
        size = SIDE_CHAIN_SIZE.get(name)
        if size is None:
            continue
        side = [xyz for atom, xyz in atoms.items() if atom not in BACKBONE]
        if len(side) != size:
            continue  # incomplete or unusual side chain
        cap, ca, can = run[i - 1][1]["CA"], atoms["CA"], run[i + 1][1]["CA"]
        e1, e2 = cap - ca, can - ca
        x = unit(e2 - e1)
        y = unit((ca - cap).cross(can - ca))
        if x is None or y is None:
            continue
        z = x.cross(y)
        cosine = e1.dot(e2) / (e1.length() * e2.length())
        angle = math.acos(max(-1.0, min(1.0, cosine)))
        centroid = gemmi.Vec3(*(sum(p[i] for p in side) * (1.0 / len(side)) for i in range(3)))
        d = centroid - ca
        slot = 0 if angle > OPEN_ANGLE else 1
        centres.setdefault(name, (Accumulator(), Accumulator()))[slot].add(
            (d.dot(x), d.dot(y), d.dot(z)))


def write_side_chains(centres, path):
    with open(path, "w", newline="\n") as f:
        for name in sorted(centres):
            opened, closed = centres[name]
            # a type seen with one Cα angle class only uses that mean for both
            a = opened if opened.n else closed
            b = closed if closed.n else opened
            f.write(name + "\n")
            f.write(" ".join("%.3f" % v for v in a.mean() + b.mean()) + "\n")


# --- driver ------------------------------------------------------------------

def default_inputs():
    files = []
    for family in DEFAULT_FAMILIES:
        files.extend(sorted(glob.glob(os.path.join(THESEUS, family, "*.pdb.gz"))))
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default="examples/config", help="output folder")
    parser.add_argument("pdb", nargs="*", help="PDB files (default: %s families of %s)"
                        % (" and ".join(DEFAULT_FAMILIES), THESEUS))
    args = parser.parse_args()
    files = args.pdb or default_inputs()
    if not files:
        sys.exit("derive_bbq_tables: no input PDB files (is theseus-examples installed?)")

    bins = {}
    centres = {}
    for path in files:
        for chain in read_chains(path):
            for run in pieces(chain):
                collect_bbq(run, bins)
                collect_side_chains(run, centres)

    os.makedirs(args.out, exist_ok=True)
    n, unsound, borrowed = write_bbq(bins, os.path.join(args.out, "BBQ.dat"))
    write_side_chains(centres, os.path.join(args.out, "sidechain.comm"))
    quads = sum(len(members) for members in bins.values())
    print("%d files, %d quadrilaterals in %d bins, %d records (%d bins without a sound member, %d records"
          " from another bin); %d side-chain types" % (len(files), quads, len(bins), n, unsound, borrowed,
                                                        len(centres)),
          file=sys.stderr)


if __name__ == "__main__":
    try:
        main()
    except StructureError as e:
        sys.exit("derive_bbq_tables: %s" % e)
