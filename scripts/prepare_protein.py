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
one --chain names (the script says which it took and which it left; further
copies of a chain under one name, told apart by a TER record or a restart
or repeat of the numbering, are left out), is placed in the sequence: by
the residues' label_seq_id where an mmCIF file's own sequence is the given
one, else by aligning the two (a chain whose residues occur twice is placed
at the first). It must then match the sequence residue for residue where
they overlap (a point mutant is refused, naming the position); a chain with
a break (a Cα step outside 2.5-4.2 Å, or residues of the file's own
sequence missing) is refused unless the sequence is that of one unbroken
piece, and fewer than 4 residues with a Cα are too few to fold. A modified
residue that gemmi's residue table gives a standard parent (MSE: MET) is
read as that parent; any other is refused. What is taken is also written as
the native structure decoys can be compared with, each atom with the
element gemmi gives it, modified residues as ATOM records of their parent.

The run folder (default runs/NAME, refused when it already exists) gets
  protein/NAME.seq, NAME.newss, NAME.horiz, NAME.pretag   the per-protein inputs
  native/NAME.pdb                                      with --pdb: the native chain, numbered like the decoys
  config, model, model2, probT.txt, 2probT.txt         links to the shared tables and models of examples/
  tessarin*.conf                                       links to the example's run configurations
so that `tessarin -f tessarin-full.conf ... NAME` run in that folder reads
everything it needs; examples/run.sh runs the searches and compares.

Confidence (NAME.horiz): a three-state string carries none, so every residue
gets the stated digit (--confidence, 0 to 9, default 5: neither trusted nor
doubted); an mkdssp assignment of the native gets 9. mkdssp runs on the
chain with the first model's protein chains that come near it, so that a
strand paired with another chain is one. Residues the chain lacks, and
those without the backbone mkdssp needs (a Cα-only stretch), are coil with
confidence 0; a chain with no residue mkdssp can assign is refused. No
profile (NAME.psp) is written: the terms that read one score 0.

Needs Debian's python3-gemmi, and mkdssp (package dssp), for --pdb only.
"""

import argparse
import os
import re
import shutil
import stat
import sys
import tempfile


HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
EXAMPLES = os.path.join(REPO, "examples")

# The residue letters of the label model's features and of every energy table.
AMINO_ACIDS = set("ACDEFGHIKLMNPQRSTVWY")
STATES = set("HEC")
PROTEIN = "protein"  # a chain's kind (chains.py)
SHARED = ("config", "model", "model2", "probT.txt", "2probT.txt")
# A protein name becomes file names and the program's argument.
NAME_PATTERN = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9_.-]*$")
DEFAULT_CONFIDENCE = 5
NATIVE_CONFIDENCE = 9
HORIZ_WIDTH = 60
# The fewest identical residues that place a chain in the sequence.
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
    if chain.copy > 1:
        name += " (copy %d)" % chain.copy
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
    from chains import StructureError, model_chains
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


# The heavy atoms of the 20 amino acids: a modified residue read as its
# parent keeps those of them it has.
BACKBONE = ("N", "CA", "C", "O", "OXT")
SIDE_CHAINS = {
    "ALA": "CB", "ARG": "CB CG CD NE CZ NH1 NH2", "ASN": "CB CG OD1 ND2", "ASP": "CB CG OD1 OD2", "CYS": "CB SG",
    "GLN": "CB CG CD OE1 NE2", "GLU": "CB CG CD OE1 OE2", "GLY": "", "HIS": "CB CG ND1 CD2 CE1 NE2",
    "ILE": "CB CG1 CG2 CD1", "LEU": "CB CG CD1 CD2", "LYS": "CB CG CD CE NZ", "MET": "CB CG SD CE",
    "PHE": "CB CG CD1 CD2 CE1 CE2 CZ", "PRO": "CB CG CD", "SER": "CB OG", "THR": "CB OG1 CG2",
    "TRP": "CB CG CD1 CD2 NE1 CE2 CE3 CZ2 CZ3 CH2", "TYR": "CB CG CD1 CD2 CE1 CE2 CZ OH", "VAL": "CB CG1 CG2",
}
# Selenium takes the place of sulphur in selenomethionine.
STAND_INS = {("MET", "SE"): ("SD", "S", " SD ")}


def as_parent(r, parent):
    """Residue r read as parent: its name, and those of its atoms the parent has."""
    from chains import Residue
    if r.name == parent:
        return r
    names = set(BACKBONE) | set(SIDE_CHAINS[parent].split())
    atoms = {}
    for name, atom in r.atoms.items():
        if (parent, name) in STAND_INS:
            name, element, columns = STAND_INS[(parent, name)]
            atom = (atom[0], element, columns)
        if name in names:
            atoms.setdefault(name, atom)
    return Residue(r.key, parent, atoms)


def standard_residues(chain):
    """(the chain's residues, modified ones read as their parent, those
    without one as they are; the modified residues so read)."""
    from chains import parent_of
    residues, modified = [], []
    for r in chain.residues:
        parent = parent_of(r.name)
        if parent is None or parent == r.name:
            residues.append(r)
        else:
            residues.append(as_parent(r, parent))
            modified.append("%s as %s" % (residue(r), parent))
    return residues, modified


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


def letters_of(residues):
    from corpus import THREE_TO_ONE
    return "".join(THREE_TO_ONE.get(r.name, "X") for r in residues)


def shortened(letters):
    return letters if len(letters) <= 20 else letters[:17] + "..."


def place_chain(chain, residues, pdb, sequence):
    """(offset in the sequence, first, end, how placed if worth saying): residues[first:end]
    of the chain are what the native takes, at sequence positions offset
    onwards. An mmCIF file whose own sequence is the given one places its
    residues by their label_seq_id; otherwise the chain is aligned with the
    sequence. What is taken must be one unbroken piece matching the sequence
    residue for residue."""
    from chains import parent_of
    from corpus import THREE_TO_ONE
    letters = letters_of(residues)
    entity = "".join(THREE_TO_ONE.get(parent_of(name) or "", "X") for name in chain.entity)
    if entity == sequence and all(n is not None for n in chain.numbers):
        first, end = 0, len(residues)
        if chain.breaks:
            raise InputError(break_refusal(chain, pdb, chain.breaks[0].at))
        offset = chain.numbers[0] - 1
        how = "placed by the file's label_seq_id"
    else:
        offset, first, end, how = aligned_place(chain, residues, letters, pdb, sequence)
    for i in range(first, end):
        if letters[i] == "X":
            odd = [residue(r) for r in residues[first:end] if letters_of([r]) == "X"]
            raise InputError("%s: chain %s: %s: none of the 20 amino acids, nor a modified one of them that gemmi's "
                             "residue table knows" % (pdb, shown(chain), ", ".join(odd[:3] + ["..."] * (len(odd) > 3))))
        if letters[i] != sequence[offset + i - first]:
            raise InputError("%s: chain %s differs from the sequence at position %d: %s there, %s (%s) in the chain"
                             % (pdb, shown(chain), offset + i - first + 1, sequence[offset + i - first],
                                residue(residues[i]), letters[i]))
    return offset, first, end, how


# Below this share of identical residues where chain and sequence are aligned,
# the chain is not taken for a form of the sequence.
MIN_IDENTITY = 0.9


def aligned_place(chain, residues, letters, pdb, sequence):
    """place_chain's (offset, first, end, how) from gemmi's alignment of the chain with the sequence."""
    import gemmi
    result = gemmi.align_string_sequences(list(letters), list(sequence), [], gemmi.AlignmentScoring())
    pairs = []  # (chain index or None, sequence index or None), in alignment order
    i = j = 0
    for count, op in re.findall(r"(\d+)([MID])", result.cigar_str()):
        for _ in range(int(count)):
            pairs.append((i if op in "MI" else None, j if op in "MD" else None))
            i += op in "MI"
            j += op in "MD"
    matched = [k for k, (a, b) in enumerate(pairs) if a is not None and b is not None]
    identical = sum(letters[pairs[k][0]] == sequence[pairs[k][1]] for k in matched)
    if not matched or identical < max(MIN_PIECE, MIN_IDENTITY * len(matched)):
        odd = [residue(r) for r in residues if letters_of([r]) == "X"]
        raise InputError("%s: chain %s (%d residues, %s) is not one unbroken part of the sequence%s"
                         % (pdb, shown(chain), len(letters), shortened(letters),
                            "; %s: none of the 20 amino acids" % ", ".join(odd[:3] + ["..."] * (len(odd) > 3))
                            if odd else ""))
    span = pairs[matched[0]:matched[-1] + 1]
    first, end = pairs[matched[0]][0], pairs[matched[-1]][0] + 1
    spanned = [b.at for b in chain.breaks if first < b.at < end]
    if spanned:
        raise InputError(break_refusal(chain, pdb, spanned[0]))
    for k, (a, b) in enumerate(span):
        if b is None:
            after = next(p[1] for p in reversed(span[:k]) if p[1] is not None)
            raise InputError("%s: chain %s: %s has no place in the sequence (between its positions %d and %d)"
                             % (pdb, shown(chain), residue(residues[a]), after + 1, after + 2))
        if a is None:
            before = next(p[0] for p in reversed(span[:k]) if p[0] is not None)
            raise InputError("%s: chain %s has no residue for position %d of the sequence (%s), between %s and %s"
                             % (pdb, shown(chain), b + 1, sequence[b], residue(residues[before]),
                                residue(residues[before + 1])))
    offset = pairs[matched[0]][1]
    how = ""
    taken = letters[first:end]
    repeats = [at for at in range(len(sequence) - len(taken) + 1) if sequence.startswith(taken, at)]
    if len(repeats) > 1:
        offset = repeats[0]
        how = "occurs %d times in the sequence, placed at the first" % len(repeats)
    return offset, first, end, how


def break_refusal(chain, pdb, at):
    return ("%s: chain %s (%d residues) %s; give the sequence of one unbroken piece (residues %s)"
            % (pdb, shown(chain), len(chain.residues), break_text(chain, at), piece_ranges(chain)))


def piece_ranges(chain):
    return ", ".join("%s-%s" % (chain.residues[first].key.strip(), chain.residues[end - 1].key.strip())
                     for first, end in chain.pieces())


# The fewest residues with a Cα the program folds.
MIN_RESIDUES = 4
# Chains of the model whose Cα come this near the chosen chain's go with it to
# mkdssp, so that strands paired across chains are assigned as such.
NEIGHBOUR_DISTANCE = 10.0
# Chain names a PDB file has for mkdssp.
DSSP_NAMES = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


def neighbours(chain, others):
    """The protein chains of others with a Cα within NEIGHBOUR_DISTANCE of
    one of chain's, nearest first, as many as mkdssp's file has names for. A
    chain lying over this one (a further copy of it in the same place, Cα
    closer than any two of a protein come) is none."""
    import numpy
    from chains import MIN_CA_STEP
    own = numpy.array([r.atoms["CA"][0] for r in chain.residues if "CA" in r.atoms]).reshape(-1, 3)
    near = []
    for k, other in enumerate(others):
        cas = numpy.array([r.atoms["CA"][0] for r in other.residues if "CA" in r.atoms]).reshape(-1, 3)
        if other.kind != PROTEIN or len(cas) == 0 or len(own) == 0:
            continue
        closest = numpy.min(numpy.linalg.norm(own[:, None, :] - cas[None, :, :], axis=2))
        if MIN_CA_STEP < closest <= NEIGHBOUR_DISTANCE:
            near.append((closest, k, other))
    return [other for _, _, other in sorted(near)[:len(DSSP_NAMES) - 1]]


def assigned_states(chain_residues, neighbour_residues, workdir):
    """mkdssp's three states (H G I: H, E B: E, else C) of each of
    chain_residues, assigned with the neighbours' residues beside them; None
    where mkdssp assigns none (a residue without the backbone it needs). None
    in place of the list where mkdssp fails."""
    from corpus import THREE_TO_ONE, mkdssp_codes, three_state
    lines = ["HEADER    USER PROTEIN\n",
             "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n"]
    serial = 1
    for name, residues in zip(DSSP_NAMES, [chain_residues] + neighbour_residues):
        for number, r in enumerate(residues, 1):
            if r.name not in THREE_TO_ONE:
                continue
            for xyz, element, columns in r.atoms.values():
                lines.append("ATOM  %5d %4s %3s %s%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n"
                             % (serial % 100000, columns, r.name, name, number, xyz[0], xyz[1], xyz[2], element))
                serial += 1
        lines.append("TER\n")
    lines.append("END\n")
    pdb = os.path.join(workdir, "model.pdb")
    with open(pdb, "w") as f:
        f.write("".join(lines))
    codes = mkdssp_codes(pdb, os.path.join(workdir, "model.dssp"))
    if codes is None:
        return None
    states = {number: three_state(code) for (chain, number), code in codes.items() if chain == DSSP_NAMES[0]}
    return [states.get(number) for number in range(1, len(chain_residues) + 1)]


def native_states(chain, others, pdb, sequence, workdir):
    """(states, confidences, native PDB text, residues taken, notes) from a
    chain of pdb, placed where its residues occur in the given sequence."""
    from corpus import pdb_text
    residues, modified = standard_residues(chain)
    offset, first, end, how = place_chain(chain, residues, pdb, sequence)
    taken = residues[first:end]
    with_ca = sum("CA" in r.atoms for r in taken)
    if with_ca < MIN_RESIDUES:
        raise InputError("%s: chain %s: %d residue%s with a CA taken; the program folds %d or more"
                         % (pdb, shown(chain), with_ca, "" if with_ca == 1 else "s", MIN_RESIDUES))
    no_backbone = InputError("%s: chain %s: no backbone atoms: secondary structure cannot be assigned; give --ss"
                             % (pdb, shown(chain)))
    if not any({"N", "CA", "C"} <= set(r.atoms) for r in taken):
        raise no_backbone
    beside = neighbours(chain, others)
    states = assigned_states(residues, [standard_residues(c)[0] for c in beside], workdir)
    if states is None:
        raise InputError("%s: mkdssp could not assign its secondary structure" % pdb)
    states = states[first:end]
    unassigned = states.count(None)
    if unassigned == len(states):
        raise no_backbone
    after = len(sequence) - offset - len(taken)
    ss = "C" * offset + "".join(s or "C" for s in states) + "C" * after
    confidences = [0] * offset + [0 if s is None else NATIVE_CONFIDENCE for s in states] + [0] * after
    notes = []
    if how or len(taken) != len(sequence):
        notes.append("at positions %d-%d of the sequence%s" % (offset + 1, offset + len(taken),
                                                                " (%s)" % how if how else ""))
    if modified:
        notes.append("read as their standard parent: %s" % ", ".join(modified))
    if unassigned:
        notes.append("%d residue%s without the backbone mkdssp needs: coil at confidence 0"
                     % (unassigned, "" if unassigned == 1 else "s"))
    if beside:
        notes.append("secondary structure assigned by mkdssp with %s beside it (strands paired across chains kept)"
                     % ("chain " + shown(beside[0]) if len(beside) == 1 else
                        "chains " + ", ".join(map(shown, beside))))
    return ss, confidences, pdb_text(taken, "USER PROTEIN NATIVE", first=offset + 1), taken, notes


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
            states, confidences, native, residues, notes = native_states(chain, others, args.pdb, sequence, workdir)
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
        chain_note = "\n  ".join([chain_note] + notes)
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
