#!/usr/bin/env python3
"""Prepare a run folder in which tessarin folds a protein of your own.

    python3 scripts/prepare_protein.py NAME --fasta SEQ.fasta --ss HHHEEECC...  [--confidence D] [--out DIR]
    python3 scripts/prepare_protein.py NAME --fasta SEQ.fasta --pdb NATIVE.pdb[.gz] [--chain C] [--out DIR]

The sequence is the one record of a FASTA file (or a bare sequence), in the
20 amino-acid letters the label model and the energy tables know; any other
letter is refused. The secondary structure is either a three-state string
(H helix, E strand, C coil; one letter per residue), typically a
prediction, or a PDB or mmCIF file (read through gemmi: first model, first
alternate locations) whose mkdssp assignment stands in for a prediction
(for benchmarking on a known structure). Its first protein chain, or the
one --chain names (the script says which it took and which it left), must
be the sequence or an unbroken part of it, or the sequence a part of the
chain; a chain with a break (Cα more than 4.2 Å apart, or residues of the
file's own sequence missing) is refused unless the sequence is that of one
unbroken piece. What is taken is also written as the native structure
decoys can be compared with, each atom with the element gemmi gives it.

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

Needs Debian's python3-gemmi, and mkdssp (package dssp) for --pdb.
"""

import argparse
import os
import re
import shutil
import stat
import sys
import tempfile

from chains import PROTEIN, StructureError, model_chains
from corpus import THREE_TO_ONE, dssp_three_state, pdb_text, sequence_of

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
# The shortest piece of a broken chain that is matched against the sequence.
MIN_PIECE = 3
# Far longer than any chain the tables were derived from: a larger file is
# not a protein sequence, and is not read on.
MAX_RESIDUES = 10000
# Lines are read in pieces of this many bytes, so no line length fills memory.
LINE_PIECE = 1 << 16


class InputError(Exception):
    """A problem with the user's input: one line, status 1."""


def open_regular(path):
    """path opened for reading in binary; only a regular file is (a FIFO
    would block the opening itself, a device never end)."""
    try:
        # O_NONBLOCK: opening a FIFO with no writer returns at once.
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except OSError as e:
        raise InputError("%s: cannot be read (%s)" % (path, e.strerror))
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        raise InputError("%s: not a regular file" % path)
    os.set_blocking(fd, True)
    return os.fdopen(fd, "rb")


def lines_of(f):
    """(line number, text, whether it continues the line before) of a binary
    file, each line read in pieces of at most LINE_PIECE bytes."""
    number = 0
    continued = False
    while True:
        piece = f.readline(LINE_PIECE)
        if not piece:
            return
        if not continued:
            number += 1
        yield number, piece.decode("utf-8", errors="replace"), continued
        continued = not piece.endswith(b"\n")


def read_fasta(path):
    """(header line without its '>', sequence) of the one record of a FASTA file or a bare sequence."""
    title = ""
    records = 0
    sequence = []
    stop = None  # the line of the '*' that ended the sequence
    kind = None  # of the line being read: ">" a title, "#" a comment, "" sequence
    with open_regular(path) as f:
        for number, text, continued in lines_of(f):
            if not continued:
                text = text.lstrip()
                kind = ">" if text.startswith(">") else "#" if text[:1] in ("#", ";") else ""
                if kind == ">":
                    records += 1
                    title = text[1:] if records == 1 else title
                    continue
            if kind == ">" and records == 1:
                raise InputError("%s:%d: a title line of more than %d characters" % (path, number, LINE_PIECE))
            if kind or records > 1:
                continue
            for letter in text:
                if letter.isspace():
                    continue
                if stop is not None:
                    raise InputError("%s:%d: %r after the '*' that ends the sequence (line %d)"
                                     % (path, number, letter, stop))
                if letter == "*":
                    stop = number
                    continue
                upper = letter.upper()
                if upper not in AMINO_ACIDS:
                    raise InputError("%s:%d: residue %d is %r, not one of the 20 amino-acid letters the models read"
                                     % (path, number, len(sequence) + 1, letter))
                sequence.append(upper)
                if len(sequence) > MAX_RESIDUES:
                    raise InputError("%s: more than %d residues, longer than any protein the tables know"
                                     % (path, MAX_RESIDUES))
    if records > 1:
        raise InputError("%s: holds %d sequences; give one" % (path, records))
    if not sequence:
        raise InputError("%s: no sequence" % path)
    return title.strip(), "".join(sequence)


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
    """A chain's name as messages give it, with its kind where that is not protein."""
    name = chain.name if chain.name.strip() else "' ' (blank)"
    if chain.kind == PROTEIN:
        return name
    return "%s (%s)" % (name, chain.kind or "ligands only")


def residue(r):
    return "%s %s" % (r.name, r.key.strip())


def listed(chains):
    return "; its chains: %s" % ", ".join(map(shown, chains)) if chains else ""


def native_chain(pdb, wanted):
    """(the chain wanted, or the first protein chain, of the first model of
    pdb; the other chains that hold a polymer)."""
    try:
        found = model_chains(pdb)
    except StructureError as e:
        raise InputError(str(e))
    chains = [c for c in found if c.kind is not None]
    if wanted is not None:
        named = [c for c in found if c.name.strip() == wanted.strip()]
        if not named:
            raise InputError("%s: no chain %s%s" % (pdb, wanted if wanted.strip() else "' ' (blank)", listed(chains)))
        chain = named[0]
        if chain.kind != PROTEIN:
            raise InputError("%s: chain %s is not a protein" % (pdb, shown(chain)))
    else:
        proteins = [c for c in chains if c.kind == PROTEIN]
        if not proteins:
            raise InputError("%s: no protein chain%s" % (pdb, listed(chains)))
        chain = proteins[0]
    return chain, [c for c in chains if c is not chain]


def break_text(chain, at):
    """The break before chain.residues[at], in words."""
    before, after = chain.residues[at - 1], chain.residues[at]
    b = next(b for b in chain.breaks if b.at == at)
    if b.distance is None:
        lacking = before if "CA" not in before.atoms else after
        why = "%s has no CA" % residue(lacking)
    else:
        why = "their CA %.2f A apart" % b.distance
        if b.missing:
            why += ", %d residue%s of the file's sequence missing" % (b.missing, "" if b.missing == 1 else "s")
    return "breaks between %s and %s (%s)" % (residue(before), residue(after), why)


def unique_find(text, part):
    """Where part occurs in text, or -1 unless it occurs exactly once."""
    at = text.find(part)
    return at if at >= 0 and text.find(part, at + 1) < 0 else -1


def place_chain(chain, pdb, sequence):
    """(offset in the sequence, the residues of chain the native takes): the
    part of the chain that the sequence is, or the one unbroken piece of the
    chain that lies in the sequence (its residues missing from the structure
    around it)."""
    letters = sequence_of(chain.residues)
    where = unique_find(letters, sequence)
    if where >= 0:
        spanned = [b.at for b in chain.breaks if where < b.at < where + len(sequence)]
        if not spanned:
            return 0, chain.residues[where:where + len(sequence)]
        raise InputError(break_refusal(chain, pdb, spanned[0]))
    pieces = chain.pieces()
    if len(pieces) > 1:
        # A piece of a residue or two (one without a Cα) occurs in most sequences by chance.
        pieces = [(first, end) for first, end in pieces if end - first >= MIN_PIECE]
    found = [(unique_find(sequence, letters[first:end]), first, end) for first, end in pieces]
    found = [f for f in found if f[0] >= 0]
    if len(found) > 1:
        # The sequence holds residues on both sides of a break.
        raise InputError(break_refusal(chain, pdb, found[1][1]))
    if not found:
        odd = [residue(r) for r in chain.residues if r.name not in THREE_TO_ONE]
        raise InputError("%s: chain %s (%d residues, %s) is not one unbroken part of the sequence%s"
                         % (pdb, shown(chain), len(letters), letters if len(letters) <= 20 else letters[:17] + "...",
                            "; %s: none of the 20 amino acids" % ", ".join(odd[:3] + ["..."] * (len(odd) > 3))
                            if odd else ""))
    offset, first, end = found[0]
    return offset, chain.residues[first:end]


def break_refusal(chain, pdb, at):
    return ("%s: chain %s (%d residues) %s; give the sequence of one unbroken piece (residues %s)"
            % (pdb, shown(chain), len(chain.residues), break_text(chain, at), piece_ranges(chain)))


def piece_ranges(chain):
    return ", ".join("%s-%s" % (chain.residues[first].key.strip(), chain.residues[end - 1].key.strip())
                     for first, end in chain.pieces())


def native_states(chain, pdb, sequence, workdir):
    """(states, confidences, native PDB text, residues taken) from a chain of
    pdb, placed where its residues occur in the given sequence."""
    offset, residues = place_chain(chain, pdb, sequence)
    ss = dssp_three_state(residues, "USER PROTEIN", workdir)
    if ss is None:
        raise InputError("%s: mkdssp could not assign its secondary structure" % pdb)
    states = "C" * offset + ss + "C" * (len(sequence) - offset - len(ss))
    confidences = [0] * offset + [NATIVE_CONFIDENCE] * len(ss) + [0] * (len(sequence) - offset - len(ss))
    return states, confidences, pdb_text(residues, "USER PROTEIN NATIVE", first=offset + 1), residues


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
        chain, others = native_chain(args.pdb, args.chain)
        with tempfile.TemporaryDirectory() as workdir:
            states, confidences, native, residues = native_states(chain, args.pdb, sequence, workdir)
        ss_note = "mkdssp assignment of %s (three states), confidence %d; standing in for a prediction" % (
            os.path.basename(args.pdb), NATIVE_CONFIDENCE)
        confidence_note = "confidence %d where the native assigns a state" % NATIVE_CONFIDENCE
        if len(residues) == len(chain.residues):
            size = "%d residues" % len(residues)
        else:
            size = "residues %s-%s, %d of its %d" % (residues[0].key.strip(), residues[-1].key.strip(), len(residues),
                                                      len(chain.residues))
        chain_note = "chain %s of %s (%s) taken" % (shown(chain), os.path.basename(args.pdb), size)
        if others:
            chain_note += "; left out: %s; --chain takes another" % ", ".join(map(shown, others))
    else:
        if args.chain is not None:
            raise InputError("--chain picks a chain of --pdb; with --ss there is none")
        states = three_state(args.ss, len(sequence))
        confidences = [args.confidence] * len(sequence)
        ss_note = "three-state secondary structure as given, stated confidence %d" % args.confidence
        confidence_note = ("confidence %d at every residue, as stated (a three-state string carries none; "
                           "--confidence sets it)" % args.confidence)

    create(folder, lambda staging: populate(staging, args.name, title or "%s (from %s)" % (
        args.name, os.path.basename(args.fasta)), sequence, states, confidences, ss_note, native))
    print("%s: %d residues, secondary structure %s" % (folder, len(sequence), states))
    if native is not None:
        print("  %s" % chain_note)
    print("  %s" % confidence_note)
    print("  no profile (%s.psp): the profile terms score 0" % args.name)
    if native is not None:
        print("  native/%s.pdb: the native chain, residues numbered as in the sequence" % args.name)
    print("Fold it, radius only and with the full energy (examples/README.md):")
    print("  FOLDER=%s PROTEIN=%s %s" % (folder, args.name, os.path.join(EXAMPLES, "run.sh")))


def create(folder, fill):
    """Creates folder, filled by fill(path), whole or not at all: it is built
    beside its final place and renamed, and folders made above it for it go
    again when that fails."""
    parent = os.path.dirname(folder)
    made = None  # the uppermost of the folders above that did not exist
    above = parent
    while not os.path.lexists(above):
        made = above
        above = os.path.dirname(above)
    staging = None
    try:
        os.makedirs(parent, exist_ok=True)
        staging = tempfile.mkdtemp(prefix=".prepare-", dir=parent)
        fill(staging)
        os.chmod(staging, 0o777 & ~current_umask())
        os.rename(staging, folder)
    except BaseException as e:
        if staging is not None:
            shutil.rmtree(staging, ignore_errors=True)
        if made is not None:
            shutil.rmtree(made, ignore_errors=True)
        if isinstance(e, OSError):
            raise InputError("%s: cannot be created (%s)" % (folder, e.strerror or e))
        raise


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def chain_id(text):
    # One character in a PDB file; an mmCIF file's author names may be longer ("AA").
    if not text or len(text) > 4:
        raise argparse.ArgumentTypeError("a chain identifier is one to four characters, not %r" % text)
    return text


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("name", help="protein name (the program's argument and the files' stem)")
    parser.add_argument("--fasta", required=True, help="sequence: one FASTA record or a bare sequence")
    given = parser.add_mutually_exclusive_group(required=True)
    given.add_argument("--ss", help="three-state secondary structure string (H, E, C), one letter per residue")
    given.add_argument("--pdb", help="PDB or mmCIF file (may be gzipped) whose mkdssp assignment stands in")
    parser.add_argument("--chain", type=chain_id, metavar="C",
                        help="the chain of --pdb to take, by its author name (default: its first protein chain)")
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
