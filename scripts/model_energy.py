#!/usr/bin/env python3
"""Print the energy the folding program gives a model of a protein: a native
structure, a decoy, any PDB file of the protein's residues.

    python3 scripts/model_energy.py MODEL.pdb [MODEL.pdb ...] [--folder DIR] [--protein NAME]
        [--conf tessarin-full.conf] [--tessarin build/src/driver/tessarin]

The folder is a run folder (examples/, the default, or one that
scripts/prepare_protein.py wrote), the protein its one sequence unless
named. The program rebuilds the model's Cα trace from its own angles, as it
builds a decoy's, assembles the backbone on it and prints the weighted energy
of the configuration's terms (a refinement run whose segment file marks the
first residue alone, stopped once it has printed "First_Energy="). One line
per model: the energy and the file.
"""

import argparse
import glob
import os
import sys

import search_decoys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models", nargs="+", metavar="MODEL.pdb", help="PDB files of the protein's residues")
    parser.add_argument("--folder", default=os.path.join(REPO, "examples"), help="run folder (default examples/)")
    parser.add_argument("--protein", help="protein name (default: the folder's one protein/*.seq)")
    parser.add_argument("--conf", default="tessarin-full.conf", help="run configuration in the folder")
    parser.add_argument("--tessarin", default=os.path.join(REPO, "build", "src", "driver", "tessarin"),
                        help="the folding program")
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    protein = args.protein
    if protein is None:
        seqs = glob.glob(os.path.join(folder, "protein", "*.seq"))
        if len(seqs) != 1:
            sys.exit("model_energy: %s/protein/ holds %d .seq files; --protein names the one" % (folder, len(seqs)))
        protein = os.path.basename(seqs[0])[:-len(".seq")]
    for path, what in ((os.path.join(folder, "protein", protein + ".seq"), "no sequence"),
                       (os.path.join(folder, args.conf), "no run configuration"),
                       (args.tessarin, "no program (build first: bash scripts/build.sh)")):
        if not os.path.isfile(path):
            sys.exit("model_energy: %s: %s" % (path, what))
    status = 0
    for model in args.models:
        if not os.path.isfile(model):
            print("model_energy: %s: %s" % (model, "not a regular file" if os.path.exists(model) else "no such file"),
                  file=sys.stderr)
            status = 1
            continue
        try:
            energy = search_decoys.model_energy(os.path.abspath(args.tessarin), folder, protein,
                                                os.path.join(folder, args.conf), model)
        except RuntimeError as e:
            print("model_energy: %s" % e, file=sys.stderr)
            status = 1
            continue
        print("%.4f  %s" % (energy, model))
    return status


if __name__ == "__main__":
    sys.exit(main())
