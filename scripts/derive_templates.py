#!/usr/bin/env python3
"""Derive the template coordinates of the all-atom residue model
(examples/data/template.pdb, read as "$DATADIR/template.pdb" when missing
atoms of a protein are rebuilt) from real structures.

Residues come from the energy-table corpus (scripts/corpus.py, in the order
scripts/derive_tables.py reads it), each with every heavy atom of its
residue template and its coordinates as deposited:
  - first the first alanine followed by a cysteine whose C-N peptide bond
    lies within PEPTIDE_BOND of 1.33 A: the pair gives the geometry across a
    peptide bond, and as the first ALA and CYS of the file also the two
    residues' own;
  - then the first complete residue of each other name, in the residue
    order of the templates;
  - then copies of the histidine named HSD and HSE, the names CHARMM files
    give it, which the model reads as histidine.
A REMARK line per residue says where it came from.

    python3 scripts/derive_templates.py [--out examples/data/template.pdb]

The corpus order is fixed, so a rerun writes the same bytes.
"""

import debian_python

if __name__ == "__main__":
    debian_python.rerun_where_missing("gemmi")

import argparse
import math
import os
import sys

from chains import StructureError
from corpus import distinct_chains
from derive_tables import corpus_files

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

# Heavy atoms of each residue template, in template order.
BACKBONE = ["N", "CA", "C", "O"]
SIDE_CHAINS = {
    "ALA": ["CB"], "CYS": ["CB", "SG"], "ASP": ["CB", "CG", "OD1", "OD2"],
    "GLU": ["CB", "CG", "CD", "OE1", "OE2"],
    "PHE": ["CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ"], "GLY": [],
    "HIS": ["CB", "CG", "ND1", "CD2", "CE1", "NE2"], "ILE": ["CB", "CG1", "CG2", "CD1"],
    "LYS": ["CB", "CG", "CD", "CE", "NZ"], "LEU": ["CB", "CG", "CD1", "CD2"],
    "MET": ["CB", "CG", "SD", "CE"], "ASN": ["CB", "CG", "OD1", "ND2"], "PRO": ["CB", "CG", "CD"],
    "GLN": ["CB", "CG", "CD", "OE1", "NE2"], "ARG": ["CB", "CG", "CD", "NE", "CZ", "NH1", "NH2"],
    "SER": ["CB", "OG"], "THR": ["CB", "OG1", "CG2"], "VAL": ["CB", "CG1", "CG2"],
    "TRP": ["CB", "CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"],
    "TYR": ["CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ", "OH"],
}
ORDER = ["ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU",
         "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"]
PEPTIDE_BOND = 0.1


def template_atoms(resname, atoms):
    """{template atom name: xyz} when the residue holds every template atom; None otherwise."""
    out = {}
    for name in BACKBONE + SIDE_CHAINS[resname]:
        found = atoms.get(name)
        if found is None and resname == "ILE" and name == "CD1":
            found = atoms.get("CD")  # older files name it CD
        if found is None:
            return None
        out[name] = found[0]
    return out


def pick_residues():
    """[(name, {atom: xyz}, origin)] in file order."""
    pair = None
    first = {}
    for path, residues in distinct_chains(corpus_files()):
        chain = os.path.basename(path).split(".")[0]
        complete = [template_atoms(r[1], r[2]) if r[1] in SIDE_CHAINS else None for r in residues]
        for k, (key, resname, _) in enumerate(residues):
            origin = "%s residue %s" % (chain, key.strip())
            if complete[k] is not None and resname not in first:
                first[resname] = (complete[k], origin)
            if (pair is None and resname == "ALA" and k + 1 < len(residues) and residues[k + 1][1] == "CYS"
                    and complete[k] is not None and complete[k + 1] is not None
                    and abs(math.dist(complete[k]["C"], complete[k + 1]["N"]) - 1.33) <= PEPTIDE_BOND):
                pair = [("ALA", complete[k], origin),
                        ("CYS", complete[k + 1], "%s residue %s" % (chain, residues[k + 1][0].strip()))]
        if pair is not None and len(first) == len(ORDER):
            break
    missing = [n for n in ORDER if n not in first]
    if pair is None or missing:
        sys.exit("derive_templates: the corpus lacks %s" % (", ".join(missing) or "an ALA-CYS peptide"))
    picked = pair + [(n, first[n][0], first[n][1]) for n in ORDER if n not in ("ALA", "CYS")]
    his = first["HIS"]
    picked += [(alias, his[0], his[1] + " (histidine as %s)" % alias) for alias in ("HSD", "HSE")]
    return picked


def pdb_text(picked):
    out = ["REMARK   1 TEMPLATE COORDINATES OF THE ALL-ATOM RESIDUE MODEL (scripts/derive_templates.py)\n",
           "REMARK   1 RESIDUES 1-2: AN ALANINE AND A CYSTEINE JOINED BY A PEPTIDE BOND\n"]
    for number, (name, _, origin) in enumerate(picked, 1):
        out.append("REMARK   1 %3s %2d FROM %s\n" % (name, number, origin))
    serial = 1
    for number, (name, atoms, _) in enumerate(picked, 1):
        for atom in BACKBONE + SIDE_CHAINS["HIS" if name in ("HSD", "HSE") else name]:
            x, y, z = atoms[atom]
            # name 13-16 (one-letter elements from 14), residue 18-20, chain 22,
            # number 23-26, x y z 31-54 (8.3f).
            label = (" %-3s" % atom) if len(atom) < 4 else atom
            out.append("ATOM  %5d %4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00\n"
                       % (serial, label, name, number, x, y, z))
            serial += 1
    out.append("END\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.join(REPO, "examples", "data", "template.pdb"))
    args = parser.parse_args()
    picked = pick_residues()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", newline="\n") as f:
        f.write(pdb_text(picked))
    print("template.pdb: %d residues" % len(picked), file=sys.stderr)


if __name__ == "__main__":
    try:
        main()
    except StructureError as e:
        sys.exit("derive_templates: %s" % e)
