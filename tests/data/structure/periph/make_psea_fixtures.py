#!/usr/bin/env python3
"""Cuts the Cα-only chains and their DSSP reference strings used by PSEATest.

Run from this folder (needs the Debian packages theseus-examples and dssp):
    python3 make_psea_fixtures.py
For each chain: <name>_ca.pdb holds the Cα ATOM records of the first chain of
the first model, cut to columns 1-54, then TER; dssp_reference.txt holds one
line "<name> <codes>" with mkdssp's secondary structure per Cα record ('-' for
none). mkdssp reads PDB only after a HEADER line and with a CRYST1 record, so
both are put in front of the full-atom chain it is given.
"""
import gzip
import os
import subprocess
import tempfile

EXAMPLES = "/usr/share/doc/theseus/examples"
CHAINS = [
    ("1b8p_A", EXAMPLES + "/ldh/1b8p_A.pdb.gz"),            # malate dehydrogenase, alpha/beta
    ("1s40_A", EXAMPLES + "/1s40.pdb.gz"),                  # Cdc13 DNA-binding domain, NMR model 1, beta
    ("d1lfma_", EXAMPLES + "/cytochromes/d1lfma_.pdb.gz"),  # cytochrome c domain, alpha
]
CALPHA = (" CA ", "CA  ", "  CA")


def first_chain(path):
    """ATOM records before the first TER or ENDMDL."""
    atoms = []
    with gzip.open(path, "rt") as f:
        for line in f:
            if line.startswith("TER") or line.startswith("ENDMDL"):
                break
            if line.startswith("ATOM"):
                atoms.append(line.rstrip("\n"))
    return atoms


def dssp_codes(atoms):
    with tempfile.TemporaryDirectory() as tmp:
        pdb = os.path.join(tmp, "in.pdb")
        out = os.path.join(tmp, "out.dssp")
        with open(pdb, "w") as f:
            f.write("HEADER    PROTEIN                                 01-JAN-00   XXXX\n")
            f.write("CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n")
            for a in atoms:
                f.write(a + "\n")
            f.write("END\n")
        subprocess.run(["mkdssp", "--output-format", "dssp", pdb, out], check=True)
        codes = {}
        started = False
        with open(out) as f:
            for line in f:
                if line.startswith("  #  RESIDUE"):
                    started = True
                    continue
                if started and line[13] != "!":
                    key = (line[11], int(line[5:10]), line[10])
                    codes[key] = line[16] if line[16] != " " else "-"
        return codes


def main():
    lines = []
    for name, path in CHAINS:
        atoms = first_chain(path)
        ca = [a for a in atoms if a[12:16] in CALPHA]
        codes = dssp_codes(atoms)
        with open(name + "_ca.pdb", "w") as f:
            f.write("REMARK   CA records of %s (Debian theseus-examples), first chain, first model\n" % os.path.basename(path))
            for a in ca:
                f.write(a[:54] + "\n")
            f.write("TER\n")
        ss = "".join(codes[(a[21], int(a[22:26]), a[26])] for a in ca)
        lines.append("%s %s\n" % (name, ss))
    with open("dssp_reference.txt", "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
