#!/usr/bin/env python3
"""Print the energy the folding program gives a model of a protein: a native
structure, a decoy, any PDB file of the protein's residues.

    python3 scripts/model_energy.py MODEL.pdb [MODEL.pdb ...] [--folder DIR] [--protein NAME]
        [--conf tessarin-full.conf] [--tessarin PROGRAM]

The folder is a run folder (examples/, the default, or one that
scripts/prepare_protein.py wrote), the protein its one sequence unless
named. The program rebuilds the model's Cα trace from its own angles, as it
builds a decoy's, assembles the backbone on it and prints the weighted energy
of the configuration's terms (a refinement run whose segment file marks the
first residue alone, stopped once it has printed "First_Energy="). One line
per model: the energy and the file.

A model must hold the protein's residues: one whose residue names differ
from the sequence is refused, naming the first position that differs (a
modified residue counts as its standard parent, MSE as M; an XXX or UNK
placeholder matches any). The program is build/src/driver/tessarin, else
tessarin on the PATH, unless --tessarin names one; a line on standard error
says which.
"""

import argparse
import glob
import os
import shutil
import sys

import debian_python

if __name__ == "__main__":
    debian_python.rerun_where_missing("gemmi")

import search_decoys  # noqa: E402
from chains import PROTEIN, StructureError, parent_of, polymer_chains  # noqa: E402
from corpus import THREE_TO_ONE  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
BUILT = os.path.join(REPO, "build", "src", "driver", "tessarin")
PLACEHOLDERS = ("XXX", "UNK")


def residue_letter(name):
    """The one-letter code of a residue name: a modified residue's standard
    parent where gemmi's residue table gives one (MSE: M), else None."""
    parent = parent_of(name)
    return THREE_TO_ONE[parent] if parent else None


def sequence_mismatch(path, sequence):
    """Where the residues of a model differ from the protein's sequence, in
    one line; None where they match."""
    residues = [r for chain in polymer_chains(path) if chain.kind == PROTEIN for r in chain.residues]
    if len(residues) != len(sequence):
        return "%d residues, the sequence %d" % (len(residues), len(sequence))
    for position, (residue, wanted) in enumerate(zip(residues, sequence), 1):
        if residue.name in PLACEHOLDERS:
            continue
        if residue_letter(residue.name) != wanted:
            return "residue %d (%s %s) is %s in the sequence" % (position, residue.name, residue.key.strip(), wanted)
    return None


def find_program(given):
    """The folding program: the one given, else the build's, else the PATH's."""
    if given is not None:
        return given
    if os.access(BUILT, os.X_OK):
        return BUILT
    return shutil.which("tessarin") or BUILT


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models", nargs="+", metavar="MODEL.pdb", help="PDB files of the protein's residues")
    parser.add_argument("--folder", default=os.path.join(REPO, "examples"), help="run folder (default examples/)")
    parser.add_argument("--protein", help="protein name (default: the folder's one protein/*.seq)")
    parser.add_argument("--conf", default="tessarin-full.conf", help="run configuration in the folder")
    parser.add_argument("--tessarin", help="the folding program (default: build/src/driver/tessarin, "
                                           "else tessarin on the PATH)")
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    protein = args.protein
    if protein is None:
        seqs = glob.glob(os.path.join(folder, "protein", "*.seq"))
        if len(seqs) != 1:
            sys.exit("model_energy: %s/protein/ holds %d .seq files; --protein names the one" % (folder, len(seqs)))
        protein = os.path.basename(seqs[0])[:-len(".seq")]
    tessarin = find_program(args.tessarin)
    for path, what in ((os.path.join(folder, "protein", protein + ".seq"), "no sequence"),
                       (os.path.join(folder, args.conf), "no run configuration"),
                       (tessarin, "no program (build first: bash scripts/build.sh)")):
        if not os.path.isfile(path):
            sys.exit("model_energy: %s: %s" % (path, what))
    if not os.access(tessarin, os.X_OK):
        sys.exit("model_energy: %s: not executable" % tessarin)
    tessarin = os.path.abspath(tessarin)
    print("model_energy: the program %s" % tessarin, file=sys.stderr)
    sequence = search_decoys.read_sequence(folder, protein)
    status = 0
    for model in args.models:
        if not os.path.isfile(model):
            print("model_energy: %s: %s" % (model, "not a regular file" if os.path.exists(model) else "no such file"),
                  file=sys.stderr)
            status = 1
            continue
        try:
            mismatch = sequence_mismatch(model, sequence)
            if mismatch:
                raise RuntimeError("%s: not a model of %s: %s" % (model, protein, mismatch))
            energy = search_decoys.model_energy(tessarin, folder, protein, os.path.join(folder, args.conf), model)
        except (RuntimeError, StructureError) as e:
            print("model_energy: %s" % e, file=sys.stderr)
            status = 1
            continue
        print("%.4f  %s" % (energy, model))
    return status


if __name__ == "__main__":
    sys.exit(main())
