#!/usr/bin/env python3
"""Prepare a run folder in which tessarin folds a protein of your own.

    python3 scripts/prepare_protein.py NAME --fasta SEQ.fasta --ss HHHEEECC...  [--confidence D] [--out DIR]
    python3 scripts/prepare_protein.py NAME --fasta SEQ.fasta --pdb NATIVE.pdb[.gz] [--chain C] [--out DIR]

The sequence is the one record of a FASTA file (or a bare sequence), in the
20 amino-acid letters the label model and the energy tables know; any other
letter is refused. The secondary structure is either a three-state string
(H helix, E strand, C coil; one letter per residue), typically a
prediction, or a PDB file whose mkdssp assignment stands in for a
prediction (for benchmarking on a known structure): its first chain (or the
one --chain names; the script says which it took and which it left) must be
the sequence or an unbroken part of it, and is also written as the native
structure decoys can be compared with, with each atom's element (taken from
the atom name where the file's columns 77-78 hold none, as in the older
layout).

The run folder (default runs/NAME, refused when it already exists) gets
  protein/NAME.seq, NAME.newss, NAME.horiz, NAME.pretag   the per-protein inputs
  native/NAME.pdb                                      with --pdb: the native chain, numbered like the decoys
  config, model, model2, probT.txt, 2probT.txt         links to the shared tables and models of examples/
  tessarin*.conf                                       links to the example's run configurations
so that `tessarin -f tessarin-full.conf ... NAME` run in that folder reads
everything it needs; examples/run.sh runs the searches and compares.

Confidence (NAME.horiz): a three-state string carries none, so every residue
gets the stated digit (--confidence, 0 to 9, default 5: neither trusted nor
doubted); an mkdssp assignment of the native gets 9, and residues the PDB
chain lacks are coil with confidence 0. No profile (NAME.psp) is written:
the terms that read one score 0.

Standard library only, plus Debian's mkdssp (package dssp) for --pdb.
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

from corpus import chain_ids, dssp_three_state, pdb_text, read_first_chain, sequence_of

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
EXAMPLES = os.path.join(REPO, "examples")

# The residue letters of the label model's features and of every energy table.
AMINO_ACIDS = set("ACDEFGHIKLMNPQRSTVWY")
STATES = set("HEC")
SHARED = ("config", "model", "model2", "probT.txt", "2probT.txt")
# A protein name becomes file names and the program's argument.
NAME_PATTERN = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9_.-]*$")
DEFAULT_CONFIDENCE = 5
NATIVE_CONFIDENCE = 9
HORIZ_WIDTH = 60


class InputError(Exception):
    """A problem with the user's input: one line, status 1."""


def read_fasta(path):
    """(header line without its '>', sequence) of the one record of a FASTA file or a bare sequence."""
    try:
        with open(path, errors="replace") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise InputError("%s: cannot be read (%s)" % (path, e.strerror))
    titles = [l[1:].strip() for l in lines if l.startswith(">")]
    if len(titles) > 1:
        raise InputError("%s: holds %d sequences; give one" % (path, len(titles)))
    sequence = []
    for number, line in enumerate(lines, 1):
        line = line.strip()
        if not line or line[0] in ">#;":
            continue
        for column, letter in enumerate(line, 1):
            if letter.isspace() or (letter == "*" and column == len(line)):
                continue
            upper = letter.upper()
            if upper not in AMINO_ACIDS:
                raise InputError("%s:%d: residue %d is %r, not one of the 20 amino-acid letters the models read"
                                 % (path, number, len(sequence) + 1, letter))
            sequence.append(upper)
    if not sequence:
        raise InputError("%s: no sequence" % path)
    return (titles[0] if titles else ""), "".join(sequence)


def three_state(text, length):
    """The given three-state string, checked against the sequence length."""
    states = "".join(text.split()).upper()
    for i, c in enumerate(states):
        if c not in STATES:
            raise InputError("--ss: position %d is %r; the string holds H, E and C only" % (i + 1, c))
    if len(states) != length:
        raise InputError("--ss: %d states for %d residues" % (len(states), length))
    return states


def shown(chain):
    return chain if chain.strip() else "' ' (blank)"


def native_chain(pdb, wanted):
    """(chain id, its residues, the other chains' ids) of the first model of pdb:
    the chain wanted, or the first one."""
    if not os.path.isfile(pdb):
        raise InputError("%s: no such file" % pdb)
    try:
        chains = chain_ids(pdb)
        if not chains:
            raise InputError("%s: no ATOM records" % pdb)
        if wanted is not None and wanted not in chains:
            raise InputError("%s: no chain %s; its chains: %s" % (pdb, shown(wanted), ", ".join(map(shown, chains))))
        chain = chains[0] if wanted is None else wanted
        return chain, read_first_chain(pdb, chain), [c for c in chains if c != chain]
    except (OSError, EOFError) as e:
        raise InputError("%s: cannot be read (%s)" % (pdb, e))


def native_states(residues, chain, pdb, sequence, workdir):
    """(states, confidences, native PDB text) from a chain of pdb, placed
    where its sequence occurs in the given one."""
    letters = sequence_of(residues)
    offset = sequence.find(letters)
    if offset < 0 or sequence.find(letters, offset + 1) >= 0:
        raise InputError("%s: chain %s (%d residues, %s) is not one unbroken part of the sequence"
                         % (pdb, shown(chain), len(letters), letters if len(letters) <= 20 else letters[:17] + "..."))
    ss = dssp_three_state(residues, "USER PROTEIN", workdir)
    if ss is None:
        raise InputError("%s: mkdssp could not assign its secondary structure" % pdb)
    states = "C" * offset + ss + "C" * (len(sequence) - offset - len(ss))
    confidences = [0] * offset + [NATIVE_CONFIDENCE] * len(ss) + [0] * (len(sequence) - offset - len(ss))
    return states, confidences, pdb_text(residues, "USER PROTEIN NATIVE", first=offset + 1)


def end_mark(i, n):
    """The pretag's chain-end column the label model was trained with."""
    return "S" if i < 2 else "E" if i == n - 1 else "M"


def pretag_text(sequence, states):
    # Tagged rows: amino acid, state, end mark, and in the label column the
    # state letter, as the program writes rows of a protein without labels.
    n = len(sequence)
    return "".join("%s %s %s %s\n" % (sequence[i], states[i], end_mark(i, n), states[i]) for i in range(n))


def horiz_text(sequence, states, confidences, note):
    lines = ["# PSIPRED-style layout; %s\n" % note]
    for s in range(0, len(sequence), HORIZ_WIDTH):
        lines.append("\nConf: %s\n" % "".join(str(c) for c in confidences[s:s + HORIZ_WIDTH]))
        lines.append("Pred: %s\n" % states[s:s + HORIZ_WIDTH])
        lines.append("  AA: %s\n" % sequence[s:s + HORIZ_WIDTH])
    return "".join(lines)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


def populate(folder, name, title, sequence, states, confidences, ss_note, native):
    protein = os.path.join(folder, "protein")
    write(os.path.join(protein, name + ".seq"), ">%s\n%s\n" % (title, sequence))
    write(os.path.join(protein, name + ".newss"), ">%s %s\n%s\n" % (name, ss_note, states))
    write(os.path.join(protein, name + ".horiz"), horiz_text(sequence, states, confidences, ss_note))
    write(os.path.join(protein, name + ".pretag"), pretag_text(sequence, states))
    if native is not None:
        write(os.path.join(folder, "native", name + ".pdb"), native)
    for shared in SHARED + tuple(sorted(f for f in os.listdir(EXAMPLES) if f.endswith(".conf"))):
        os.symlink(os.path.join(EXAMPLES, shared), os.path.join(folder, shared))


def prepare(args):
    if not NAME_PATTERN.match(args.name):
        raise InputError("%r: a protein name is letters, digits, '_', '.' and '-' (it names files)" % args.name)
    title, sequence = read_fasta(args.fasta)
    folder = os.path.abspath(args.out or os.path.join("runs", args.name))
    if os.path.lexists(folder):
        raise InputError("%s: exists already; give a new run folder" % folder)
    native = None
    if args.pdb:
        if shutil.which("mkdssp") is None:
            raise InputError("mkdssp not found (Debian package dssp; bash scripts/setup.sh installs it)")
        chain, residues, others = native_chain(args.pdb, args.chain)
        with tempfile.TemporaryDirectory() as workdir:
            states, confidences, native = native_states(residues, chain, args.pdb, sequence, workdir)
        ss_note = "mkdssp assignment of %s (three states), confidence %d; standing in for a prediction" % (
            os.path.basename(args.pdb), NATIVE_CONFIDENCE)
        confidence_note = "confidence %d where the native assigns a state" % NATIVE_CONFIDENCE
        chain_note = "chain %s of %s (%d residues) taken" % (shown(chain), os.path.basename(args.pdb), len(residues))
        if others:
            chain_note += "; left out: %s (--chain takes another)" % ", ".join(map(shown, others))
    else:
        if args.chain is not None:
            raise InputError("--chain picks a chain of --pdb; with --ss there is none")
        states = three_state(args.ss, len(sequence))
        confidences = [args.confidence] * len(sequence)
        ss_note = "three-state secondary structure as given, stated confidence %d" % args.confidence
        confidence_note = ("confidence %d at every residue, as stated (a three-state string carries none; "
                           "--confidence sets it)" % args.confidence)

    parent = os.path.dirname(folder)
    os.makedirs(parent, exist_ok=True)
    # Built beside its final place and renamed, so a failure leaves no half folder.
    staging = tempfile.mkdtemp(prefix=".prepare-", dir=parent)
    try:
        populate(staging, args.name, title or "%s (from %s)" % (args.name, os.path.basename(args.fasta)), sequence, states,
                 confidences, ss_note, native)
        os.chmod(staging, 0o777 & ~current_umask())
        os.rename(staging, folder)
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
    print("%s: %d residues, secondary structure %s" % (folder, len(sequence), states))
    if native is not None:
        print("  %s" % chain_note)
    print("  %s" % confidence_note)
    print("  no profile (%s.psp): the profile terms score 0" % args.name)
    if native is not None:
        print("  native/%s.pdb: the native chain, residues numbered as in the sequence" % args.name)
    print("Fold it, radius only and with the full energy (examples/README.md):")
    print("  FOLDER=%s PROTEIN=%s %s" % (folder, args.name, os.path.join(EXAMPLES, "run.sh")))


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def chain_id(text):
    if len(text) != 1:
        raise argparse.ArgumentTypeError("a chain identifier is one character, not %r" % text)
    return text


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("name", help="protein name (the program's argument and the files' stem)")
    parser.add_argument("--fasta", required=True, help="sequence: one FASTA record or a bare sequence")
    given = parser.add_mutually_exclusive_group(required=True)
    given.add_argument("--ss", help="three-state secondary structure string (H, E, C), one letter per residue")
    given.add_argument("--pdb", help="PDB file (may be gzipped) whose mkdssp assignment stands in")
    parser.add_argument("--chain", type=chain_id, metavar="C",
                        help="the chain of --pdb to take (default: its first)")
    parser.add_argument("--confidence", type=int, choices=range(10), default=DEFAULT_CONFIDENCE, metavar="D",
                        help="confidence digit written for a three-state string (default %d)" % DEFAULT_CONFIDENCE)
    parser.add_argument("--out", help="run folder to create (default runs/NAME)")
    args = parser.parse_args(argv)
    try:
        prepare(args)
    except InputError as e:
        print("prepare_protein: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
