"""The corpus of real structures the example data and the energy tables are
derived from: PDB reading (a chain of the first model, gzipped or not),
near-duplicate removal, mkdssp's secondary structure reduced to three states,
and the runs of residues between chain breaks.

Imported by derive_example_data.py and derive_tables.py; standard library
only, plus Debian's mkdssp (package dssp).
"""

import gzip
import math
import os
import subprocess

THESEUS = "/usr/share/doc/theseus/examples"
MUSTANG = "/usr/share/doc/mustang-testdata/examples/pdbs"

THREE_TO_ONE = {
    "ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C", "GLN": "Q", "GLU": "E",
    "GLY": "G", "HIS": "H", "ILE": "I", "LEU": "L", "LYS": "K", "MET": "M", "PHE": "F",
    "PRO": "P", "SER": "S", "THR": "T", "TRP": "W", "TYR": "Y", "VAL": "V",
}

# A chain is redundant when more than this share of its sequence 4-mers occur
# in one chain kept before it.
REDUNDANT_SHARE = 0.5
# Consecutive Cα further apart than this belong to different runs.
MAX_CA_STEP = 4.2


# The symbols columns 77-78 of a PDB record may hold (D: deuterium).
ELEMENTS = frozenset("""
    H D HE LI BE B C N O F NE NA MG AL SI P S CL AR K CA SC TI V CR MN FE CO NI CU ZN GA GE AS SE BR KR
    RB SR Y ZR NB MO TC RU RH PD AG CD IN SN SB TE I XE CS BA LA CE PR ND PM SM EU GD TB DY HO ER TM YB
    LU HF TA W RE OS IR PT AU HG TL PB BI PO AT RN FR RA AC TH PA U NP PU AM CM BK CF ES FM MD NO LR
    """.split())


def element_of(line):
    """The element of an atom record: columns 77-78 where they hold a symbol,
    else the atom name's (columns 13-14 hold it right-aligned, " C" of " CA ",
    "FE" of "FE  "), as in files of the older layout, whose columns 73-80 hold
    an entry id and a serial number."""
    given = line[76:78].strip().upper()
    if given in ELEMENTS:
        return given
    name = line[12:14]
    if name[0] == " " or name[0].isdigit():
        return name[1]
    return name.upper() if name.upper() in ELEMENTS else name[0]


def is_hydrogen(name, element):
    if element in ("H", "D"):
        return True
    return name[:1] in ("H", "D") or (name[:1].isdigit() and name[1:2] in ("H", "D"))


def first_model_atoms(path):
    """The ATOM records of the first model, first alternate location only."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", errors="replace") as f:
        for line in f:
            if line.startswith("ENDMDL"):
                break
            # Shorter records hold no coordinates.
            if line.startswith("ATOM  ") and len(line) >= 54 and line[16] in (" ", "A", "1"):
                yield line


def chain_ids(path):
    """Chain identifiers of the first model's ATOM records, in file order."""
    ids = []
    for line in first_model_atoms(path):
        if line[21] not in ids:
            ids.append(line[21])
    return ids


def read_first_chain(path, chain=None):
    """Residues of the first chain (or of the given one) of the first model:
    (resnum+icode, name, {atom: (xyz, line)})."""
    residues = []
    for line in first_model_atoms(path):
        if chain is None:
            chain = line[21]
        elif line[21] != chain:
            continue
        name = line[12:16].strip()
        element = line[76:78].strip() if len(line) >= 78 else ""
        if is_hydrogen(name, element):
            continue
        try:
            xyz = (float(line[30:38]), float(line[38:46]), float(line[46:54]))
        except ValueError:
            continue
        key = line[22:27]
        resname = line[17:20].strip()
        if not residues or residues[-1][0] != key:
            residues.append((key, resname, {}))
        residues[-1][2].setdefault(name, (xyz, line))
    return residues


def sequence_of(residues):
    return "".join(THREE_TO_ONE.get(r[1], "X") for r in residues)


def distinct_chains(paths):
    """(path, residues) of the first chain of each file, in the given order,
    leaving out a chain that shares more than REDUNDANT_SHARE of its sequence
    4-mers with one kept before it."""
    kept = []
    for path in paths:
        residues = read_first_chain(path)
        sequence = sequence_of(residues)
        kmers = set(sequence[i:i + 4] for i in range(len(sequence) - 3))
        if not kmers or any(len(kmers & other) > REDUNDANT_SHARE * len(kmers) for other in kept):
            continue
        kept.append(kmers)
        yield path, residues


def pdb_text(residues, header, first=1):
    """HEADER and CRYST1 records (mkdssp 4 needs both), then the ATOM records renumbered from first."""
    out = ["HEADER    %-40s\n" % header,
           "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n"]
    serial = 1
    for number, (_, resname, atoms) in enumerate(residues, first):
        for name, (xyz, line) in atoms.items():
            out.append("ATOM  %5d %4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n"
                       % (serial, line[12:16], resname, number, xyz[0], xyz[1], xyz[2], element_of(line)))
            serial += 1
    out.append("TER\nEND\n")
    return "".join(out)


def dssp_three_state(residues, header, workdir):
    """Three-state secondary structure per residue from mkdssp (H G I -> H,
    E B -> E, else C); None when mkdssp fails."""
    pdb = os.path.join(workdir, "chain.pdb")
    out = os.path.join(workdir, "chain.dssp")
    with open(pdb, "w") as f:
        f.write(pdb_text(residues, header))
    if os.path.exists(out):
        os.remove(out)
    result = subprocess.run(["mkdssp", "--output-format", "dssp", pdb, out],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if result.returncode != 0 or not os.path.exists(out):
        return None
    states = {}
    started = False
    with open(out) as f:
        for line in f:
            if line.startswith("  #  RESIDUE"):
                started = True
                continue
            if not started or len(line) < 17 or line[13] == "!":
                continue
            states[int(line[5:10])] = line[16]
    ss = []
    for number in range(1, len(residues) + 1):
        c = states.get(number, " ")
        ss.append("H" if c in "HGI" else "E" if c in "EB" else "C")
    return "".join(ss)


def unbroken_runs(residues, ss):
    """Runs of (one-letter code, state, Cα) without chain break: a residue
    without Cα, or a Cα step outside (2.5, MAX_CA_STEP] Å, ends a run (cis
    peptides, about 2.9 Å, stay joined). Empty runs included."""
    runs = []
    run = []
    for (key, resname, atoms), state in zip(residues, ss):
        ca = atoms.get("CA")
        if ca is None:
            runs.append(run)
            run = []
            continue
        if run and not (2.5 < math.dist(run[-1][2], ca[0]) <= MAX_CA_STEP):
            runs.append(run)
            run = []
        run.append((THREE_TO_ONE.get(resname, "X"), state, ca[0]))
    runs.append(run)
    return runs
