"""Polymer chains of a PDB or mmCIF file (gzipped or not), read through gemmi.

Only the first model, the first alternate location of each atom and the heavy
atoms are kept; chains go by their author names (further copies of a chain
under one name in a PDB file are told apart and numbered); a chain is its polymer
residues (water and ligands are never part of it), and its kind says whether
it is a protein. Elements are gemmi's, which also reads them from the atom
name in files of the older layout (columns 73-80 an entry id, no element).

Imported by corpus.py, prepare_protein.py and search_decoys.py; needs
Debian's python3-gemmi.
"""

import collections
import gzip
import importlib
import math
import os
import re
import stat
import sys
import zlib


def require_debian_module(name, package):
    """Imports a module of Debian's python3, or ends the script in one line.

    A Python version manager earlier on the PATH hides Debian's modules: the
    line says which interpreter has them, rather than a traceback.
    """
    try:
        return importlib.import_module(name)
    except ImportError:
        # Under another python3 first on the PATH, the command as written runs
        # again under Debian's own where that one has the module.
        import debian_python
        debian_python.rerun_where_missing(name.split(".")[0])
        script = os.path.splitext(os.path.basename(sys.argv[0]))[0] if sys.argv and sys.argv[0] else "python3"
        sys.stderr.write(f"{script}: needs {name} (Debian's {package}), which {sys.executable} lacks; "
                         f"install {package} and run it with /usr/bin/python3\n")
        sys.exit(1)


gemmi = require_debian_module("gemmi", "python3-gemmi")

# Consecutive Cα are joined by a peptide bond when their distance lies in
# (MIN_CA_STEP, MAX_CA_STEP] Å: cis peptides (about 2.9 Å) stay joined, two
# Cα closer than a bond allows are not neighbours.
MIN_CA_STEP = 2.5
MAX_CA_STEP = 4.2


def parent_of(name):
    """The one of the 20 amino acids a residue name is read as: itself, or
    the standard parent gemmi's residue table gives a modified L-amino acid
    (MSE: MET); None for any other (D-amino acids, names the table lacks)."""
    from corpus import THREE_TO_ONE  # corpus reads through this module
    if name in THREE_TO_ONE:
        return name
    info = gemmi.find_tabulated_residue(name)
    if info is None or info.kind != gemmi.ResidueInfoKind.AA:
        return None
    # The table writes a modified residue's parent as its letter in lower case.
    letter = info.one_letter_code
    if not letter.islower():
        return None
    return next((three for three, one in THREE_TO_ONE.items() if one == letter.upper()), None)


def ca_joined(a, b):
    """Whether Cα positions a and b (x, y, z) are joined: the one chain-break rule."""
    return MIN_CA_STEP < math.dist(a, b) <= MAX_CA_STEP


PROTEIN = "protein"
_KINDS = {
    gemmi.PolymerType.PeptideL: PROTEIN,
    gemmi.PolymerType.PeptideD: PROTEIN,
    gemmi.PolymerType.Dna: "DNA",
    gemmi.PolymerType.Rna: "RNA",
    gemmi.PolymerType.DnaRnaHybrid: "DNA/RNA",
}

# key: residue number and insertion code ("  12 ", "  12A"), as the corpus
# names residues; atoms: {atom name: (xyz, element, name as PDB columns 13-16)}.
Residue = collections.namedtuple("Residue", "key name atoms")

# Where a chain is not one piece: between residues[at - 1] and residues[at];
# distance is that of their Cα (None where one lacks it), missing the number
# of residues the file's own sequence has between them (an mmCIF file numbers
# its residues in that sequence, label_seq_id; SEQRES records of a PDB file
# are not trusted for it, gemmi only guesses where its residues fall).
Break = collections.namedtuple("Break", "at distance missing")


# copy: 1, or where a PDB file holds several copies under one chain name, the
# copy's place among them. numbers: each residue's place in the file's own
# sequence (None where unknown); entity: the residue names of that sequence
# (mmCIF files; empty where the file gives none).
class Chain(collections.namedtuple("Chain", "name kind residues breaks copy numbers entity",
                                   defaults=(1, (), ()))):
    def pieces(self):
        """(first, end) index ranges of the unbroken pieces, in order."""
        starts = [0] + [b.at for b in self.breaks]
        ends = [b.at for b in self.breaks] + [len(self.residues)]
        return list(zip(starts, ends))


class StructureError(Exception):
    """A structure file that cannot be used, in one line naming it."""


def regular_file(path):
    """Refuses what is not a regular file: a FIFO would block the reader, a device never end."""
    try:
        status = os.stat(path)
    except OSError as e:
        raise StructureError("%s: cannot be read (%s)" % (path, e.strerror))
    if not stat.S_ISREG(status.st_mode):
        raise StructureError("%s: not a regular file" % path)
    if status.st_size == 0:
        raise StructureError("%s: empty file" % path)


def first_line(error):
    text = str(error).strip()
    return text.splitlines()[0] if text else type(error).__name__


def check_gzip(path):
    """Refuses gzipped data that is corrupt or cut short, which gemmi would
    read as far as it goes without a word."""
    with open(path, "rb") as f:
        if f.read(2) != b"\x1f\x8b":
            return
    try:
        with gzip.open(path) as f:
            while f.read(1 << 20):
                pass
    except (OSError, EOFError, zlib.error) as e:
        raise StructureError("%s: corrupt or truncated gzip data (%s)" % (path, first_line(e)))


def read_model(path):
    """The first model of a PDB or mmCIF file, its first alternate locations
    and heavy atoms only, with entities (polymer or not) set up."""
    return read_structure(path)[0][0]


def read_structure(path):
    """(the structure of read_model, its first model only; {chain name gemmi
    was given: (the file's chain name, copy)} for the further copies of a
    chain in a PDB file)."""
    regular_file(path)
    check_gzip(path)
    copies = {}
    try:
        if re.search(r"\.(cif|mmcif)(\.gz)?$", path, re.IGNORECASE):
            structure = gemmi.read_structure(path, format=gemmi.CoorFormat.Mmcif)
        else:
            # Columns 73-80 are left unread: files of the older layout hold an
            # entry id and a serial number there (theseus-examples'
            # cytochromes, pymol-data's 1hpv), which gemmi would take for an
            # element and a charge and refuse ("1C00" of 1TRN). gemmi then
            # gives each atom the element of its name, which for polymer
            # residues is the one columns 77-78 hold.
            text, copies = separate_copies(path)
            if copies:
                structure = gemmi.read_pdb_string(text, max_line_length=72)
            else:
                structure = gemmi.read_pdb(path, max_line_length=72)
    except Exception as e:  # gemmi's parse errors come as several types; each is one line here
        raise StructureError("%s: cannot be read (%s)" % (path, first_line(e)))
    if len(structure) == 0:
        raise StructureError("%s: no atoms" % path)
    while len(structure) > 1:
        del structure[len(structure) - 1]
    structure.remove_alternative_conformations()
    structure.remove_hydrogens()
    structure.remove_waters()
    for chain in structure[0]:
        # TER records and mmCIF entities tell gemmi which residues form the
        # polymer. Without them gemmi guesses from the chain's start and stops
        # at a leading cap (ACE); there, the residues gemmi's table knows as
        # amino acids or nucleotides are the polymer.
        if all(r.entity_type == gemmi.EntityType.Unknown for r in chain):
            for r in chain:
                if polymer_residue(r.name):
                    r.entity_type = gemmi.EntityType.Polymer
    structure.setup_entities()
    return structure, copies


def polymer_residue(name):
    """Whether gemmi's residue table knows name as an amino acid or a nucleotide."""
    info = gemmi.find_tabulated_residue(name)
    return info is not None and (info.is_amino_acid() or info.is_nucleic_acid())


# Chain names given to the further copies of a chain, where the file leaves them unused.
SPARE_NAMES = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


def separate_copies(path):
    """(the text of a PDB file, {new chain name: (chain name, copy)}), each
    further copy of a chain under one chain name renamed: gemmi puts the atoms
    of residues that share a number into one residue. A copy starts where
    polymer residues of the name follow a TER record of it, repeat a residue
    id of the copy before, or restart the numbering below its start; a
    numbering that steps back within a copy (trypsins' 184, 1184, 185, or
    1D, 1C, 1B, 1A, 1) starts none. Only the first model is looked at."""
    with (gzip.open if is_gzip(path) else open)(path, "rb") as f:
        text = f.read().decode("latin-1")
    lines = text.splitlines(keepends=True)
    used = set(l[21] for l in lines if l.startswith(("ATOM  ", "HETATM")) and len(l) > 21)
    spare = [c for c in SPARE_NAMES if c not in used]
    state = {}  # chain name: [copy, residue ids of the copy, its first number, TER seen, residue being read]
    renamed = {}  # (chain name, copy): its new name
    last_name = None
    for i, line in enumerate(lines):
        if line.startswith("ENDMDL"):
            break
        if line.startswith("TER"):
            name = line[21] if len(line) > 21 and line[21] != "\n" else last_name
            if name in state:
                state[name][3] = True
            continue
        if not line.startswith(("ATOM  ", "HETATM", "ANISOU")) or len(line) < 27:
            continue
        name = last_name = line[21]
        rid = line[22:27]
        s = state.setdefault(name, [1, set(), None, False, None])
        if rid != s[4]:
            s[4] = rid
            try:
                number = int(rid[:4])
            except ValueError:
                number = None
            if polymer_residue(line[17:20].strip()):
                if s[1] and (s[3] or rid in s[1] or (number is not None and s[2] is not None and number < s[2])):
                    s[0] += 1
                    s[1] = set()
                if not s[1]:
                    s[2] = number
                s[1].add(rid)
                s[3] = False
        if s[0] > 1:
            key = (name.strip(), s[0])
            if key not in renamed:
                if not spare:
                    continue
                renamed[key] = spare.pop(0)
            lines[i] = line[:21] + renamed[key] + line[22:]
    return "".join(lines), {new: key for key, new in renamed.items()}


def is_gzip(path):
    with open(path, "rb") as f:
        return f.read(2) == b"\x1f\x8b"


def chain_of(gemmi_chain, structure, copies):
    name, copy = copies.get(gemmi_chain.name, (gemmi_chain.name, 1))
    polymer = gemmi_chain.get_polymer()
    if len(polymer) == 0:
        return Chain(name, None, [], [], copy)
    kind = _KINDS.get(polymer.check_polymer_type(), "polymer of unknown kind")
    entity = structure.get_entity_of(polymer)
    residues = []
    cas = []
    numbers = []
    for r in polymer:
        atoms = {}
        for a in r:
            atoms.setdefault(a.name, ((a.pos.x, a.pos.y, a.pos.z), a.element.name.upper(), "%-4s" % a.padded_name()))
        residues.append(Residue("%4d%s" % (r.seqid.num, r.seqid.icode), r.name, atoms))
        cas.append(atoms.get("CA"))
        numbers.append(r.label_seq)
    breaks = []
    for at in range(1, len(residues) if kind == PROTEIN else 0):
        before, after = cas[at - 1], cas[at]
        distance = None if before is None or after is None else math.dist(before[0], after[0])
        missing = 0
        if numbers[at - 1] is not None and numbers[at] is not None:
            missing = max(0, numbers[at] - numbers[at - 1] - 1)
        if distance is None or not ca_joined(before[0], after[0]) or missing:
            breaks.append(Break(at, distance, missing))
    # The first of microheterogeneous alternatives ("ALA,GLY") stands for the position.
    sequence = tuple(n.split(",")[0] for n in entity.full_sequence) if entity is not None else ()
    return Chain(name, kind, residues, breaks, copy, tuple(numbers), sequence)


def model_chains(path):
    """The chains of the first model that hold more than water, in file
    order; the kind of one without polymer (ligands only) is None."""
    structure, copies = read_structure(path)
    return [chain_of(c, structure, copies) for c in structure[0] if len(c) > 0]


def polymer_chains(path):
    """The chains of the first model that hold a polymer (protein, DNA, RNA), in file order."""
    return [c for c in model_chains(path) if c.kind is not None]
