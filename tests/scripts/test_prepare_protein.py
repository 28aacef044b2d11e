"""scripts/prepare_protein.py run as a user runs it: from another working
directory, on a FASTA file with a three-state string or with a PDB file
(1adz of theseus-examples, the protein the README folds this way)."""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SCRIPT = os.path.join(REPO, "scripts", "prepare_protein.py")
PDB_1ADZ = "/usr/share/doc/theseus/examples/1adz.pdb.gz"
SEQ_1ADZ = "DYKDDDDKLKPDFCFLEEDPGICRGYITRYFYNNQTKQCERFKYGGCLGNMNNFETLEECKNICEDGPNGF"


class Prepared(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="prepare-protein-")
        self.addCleanup(shutil.rmtree, self.work)

    def file(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_script(self, *args):
        # From a working folder of its own, with the run folder given relatively.
        return subprocess.run([sys.executable, SCRIPT] + list(args), cwd=self.work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def read(self, *parts):
        with open(os.path.join(self.work, *parts)) as f:
            return f.read()


class StringTest(Prepared):
    def test_fasta_and_three_state_string(self):
        fasta = self.file("p.fasta", ">toy a made-up protein\nmkvlAG\nHWE*\n")
        r = self.run_script("toy", "--fasta", fasta, "--ss", "CHHHHEEE C", "--confidence", "6", "--out", "runs/toy")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("confidence 6 at every residue", r.stdout)
        self.assertIn("no profile (toy.psp): the profile terms score 0", r.stdout)
        self.assertEqual(self.read("runs/toy/protein/toy.seq"), ">toy a made-up protein\nMKVLAGHWE\n")  # the FASTA header kept
        self.assertEqual(self.read("runs/toy/protein/toy.newss").splitlines()[1], "CHHHHEEEC")
        self.assertIn("Conf: 666666666\nPred: CHHHHEEEC\n  AA: MKVLAGHWE\n", self.read("runs/toy/protein/toy.horiz"))
        rows = [l.split() for l in self.read("runs/toy/protein/toy.pretag").splitlines()]
        self.assertEqual([r[2] for r in rows], list("SSMMMMMME"))
        self.assertEqual("".join(r[0] for r in rows), "MKVLAGHWE")
        self.assertEqual("".join(r[1] for r in rows), "CHHHHEEEC")
        # Every shared file resolves to the example's, wherever the folder is read from.
        for shared in ("config/BBQ.dat", "model/model.txt", "probT.txt", "2probT.txt", "tessarin.conf",
                       "tessarin-full.conf"):
            self.assertTrue(os.path.samefile(os.path.join(self.work, "runs/toy", shared),
                                             os.path.join(REPO, "examples", shared)), shared)
        self.assertFalse(os.path.exists(os.path.join(self.work, "runs/toy/native")))

    def test_refusals(self):
        good = self.file("good.fasta", ">g\nACDEFGHIKL\n")
        os.makedirs(os.path.join(self.work, "taken"))
        cases = [
            ("letter B", ["p", "--fasta", self.file("b.fasta", ">b\nACDBFG\n"), "--ss", "CCCCCC"], "'B'"),
            ("letter X", ["p", "--fasta", self.file("x.fasta", "ACDXFG\n"), "--ss", "CCCCCC"], "'X'"),
            ("digit", ["p", "--fasta", self.file("d.fasta", ">d\nAC1DFG\n"), "--ss", "CCCCCC"], "'1'"),
            ("two records", ["p", "--fasta", self.file("t.fasta", ">a\nAC\n>b\nDE\n"), "--ss", "CC"], "2 sequences"),
            ("empty", ["p", "--fasta", self.file("e.fasta", ">e\n"), "--ss", "C"], "no sequence"),
            ("missing", ["p", "--fasta", os.path.join(self.work, "none.fasta"), "--ss", "C"], "cannot be read"),
            ("short string", ["p", "--fasta", good, "--ss", "CCCHHH"], "6 states for 10 residues"),
            ("state letter", ["p", "--fasta", good, "--ss", "CCCCCGGGCC"], "'G'"),
            ("name", ["../p", "--fasta", good, "--ss", "C" * 10], "a protein name"),
            ("folder exists", ["p", "--fasta", good, "--ss", "C" * 10, "--out", "taken"], "exists already"),
        ]
        for what, args, said in cases:
            with self.subTest(what):
                r = self.run_script(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertTrue(r.stderr.startswith("prepare_protein: "), r.stderr)
                self.assertIn(said, r.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.work, "runs")), what)
        self.assertEqual(os.listdir(os.path.join(self.work, "taken")), [])


@unittest.skipUnless(os.path.exists(PDB_1ADZ) and shutil.which("mkdssp"), "needs theseus-examples and dssp")
class PdbTest(Prepared):
    def test_assignment_placed_where_the_chain_lies_in_the_sequence(self):
        # Two residues before the chain and one after: coil at confidence 0 there.
        fasta = self.file("long.fasta", ">1adz with extra residues\nMG%sK\n" % SEQ_1ADZ)
        r = self.run_script("1adz", "--fasta", fasta, "--pdb", PDB_1ADZ, "--out", "r")
        self.assertEqual(r.returncode, 0, r.stderr)
        ss = self.read("r/protein/1adz.newss").splitlines()[1]
        self.assertEqual(len(ss), len(SEQ_1ADZ) + 3)
        self.assertTrue(ss.startswith("CC") and ss.endswith("C"))
        self.assertIn("E", ss)
        self.assertIn("H", ss)
        conf = "".join(l[6:] for l in self.read("r/protein/1adz.horiz").splitlines() if l.startswith("Conf: "))
        self.assertEqual(conf, "00" + "9" * len(SEQ_1ADZ) + "0")
        # The native is numbered as the residues lie in the sequence, its
        # coordinates those of the first model.
        atoms = [l for l in self.read("r/native/1adz.pdb").splitlines() if l.startswith("ATOM")]
        with gzip.open(PDB_1ADZ, "rt") as f:
            first = next(l for l in f if l.startswith("ATOM"))
        self.assertEqual(int(atoms[0][22:26]), 3)
        self.assertEqual(int(atoms[-1][22:26]), len(SEQ_1ADZ) + 2)
        self.assertEqual(atoms[0][30:54], first[30:54])

    def legacy_two_chains(self):
        """1adz in the older layout (columns 73-80: the entry id and a serial
        number, no element), its first model as chain A after a chain B of
        residues 9-30 of its second model."""
        models, model = [], []
        with gzip.open(PDB_1ADZ, "rt") as f:
            for line in f:
                if line.startswith("ATOM  "):
                    model.append(line.rstrip("\n"))
                elif line.startswith("ENDMDL"):
                    models.append(model)
                    model = []
        serial = iter(range(1, 10000))

        def legacy(line, chain):
            return "%s%s%s      1ADZ%4d\n" % (line[:21], chain, line[22:66], next(serial))
        text = "".join(legacy(l, "B") for l in models[1] if 9 <= int(l[22:26]) <= 30) + "TER\n"
        text += "".join(legacy(l, "A") for l in models[0]) + "TER\nEND\n"
        return self.file("legacy.pdb", text)

    def test_legacy_layout_of_two_chains(self):
        pdb = self.legacy_two_chains()
        fasta = self.file("1adz.fasta", ">1adz\n%s\n" % SEQ_1ADZ)
        r = self.run_script("1adz", "--fasta", fasta, "--pdb", pdb, "--out", "first")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("\n  chain B of legacy.pdb (22 residues) taken; left out: A (--chain takes another)\n", r.stdout)
        conf = "".join(l[6:] for l in self.read("first/protein/1adz.horiz").splitlines() if l.startswith("Conf: "))
        self.assertEqual(conf, "0" * 8 + "9" * 22 + "0" * (len(SEQ_1ADZ) - 30))

        r = self.run_script("1adz", "--fasta", fasta, "--pdb", pdb, "--chain", "A", "--out", "a")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("\n  chain A of legacy.pdb (71 residues) taken; left out: B (--chain takes another)\n", r.stdout)
        atoms = [l for l in self.read("a/native/1adz.pdb").splitlines() if l.startswith("ATOM")]
        self.assertEqual(int(atoms[-1][22:26]), len(SEQ_1ADZ))
        # Each element from its atom name, none from the serial numbers in columns 77-80.
        self.assertEqual([l[76:78] for l in atoms], [" " + l[12:16].strip()[0] for l in atoms])
        self.assertLessEqual(set(l[77] for l in atoms), set("CNOS"))

        r = self.run_script("1adz", "--fasta", fasta, "--pdb", pdb, "--chain", "Z", "--out", "z")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "prepare_protein: %s: no chain Z; its chains: B, A\n" % pdb)
        self.assertFalse(os.path.exists(os.path.join(self.work, "z")))

    def test_chain_not_in_the_sequence(self):
        fasta = self.file("other.fasta", ">x\n%s\n" % SEQ_1ADZ[:40].replace("C", "A"))
        r = self.run_script("1adz", "--fasta", fasta, "--pdb", PDB_1ADZ, "--out", "r")
        self.assertEqual(r.returncode, 1)
        self.assertIn("not one unbroken part of the sequence", r.stderr)
        self.assertEqual(os.listdir(self.work), ["other.fasta"])


@unittest.skipUnless(os.environ.get("TESSARIN_PROGRAM") and os.path.exists(PDB_1ADZ) and shutil.which("mkdssp"),
                     "needs TESSARIN_PROGRAM, theseus-examples and dssp")
class FoldTest(Prepared):
    def test_the_program_folds_in_the_prepared_folder(self):
        fasta = self.file("1adz.fasta", ">1adz\n%s\n" % SEQ_1ADZ)
        r = self.run_script("1adz", "--fasta", fasta, "--pdb", PDB_1ADZ, "--out", "r")
        self.assertEqual(r.returncode, 0, r.stderr)
        folder = os.path.join(self.work, "r")
        os.makedirs(os.path.join(folder, "out"))
        run = subprocess.run([os.environ["TESSARIN_PROGRAM"], "-r", "1", "-a", "MCMC", "-s", "1", "-f",
                              "tessarin-full.conf", "-n", "native/1adz.pdb", "-o", "out", "1adz"],
                             cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        decoys = [f for f in os.listdir(os.path.join(folder, "out")) if f.endswith(".pdb")]
        self.assertEqual(len(decoys), 2)

    def test_run_script_lists_decoys_by_energy_without_a_native(self):
        fasta = self.file("1adz.fasta", ">1adz\n%s\n" % SEQ_1ADZ)
        r = self.run_script("1adz", "--fasta", fasta, "--ss", "C" * 11 + "H" * 20 + "E" * 10 + "C" * 30, "--out", "r")
        self.assertEqual(r.returncode, 0, r.stderr)
        build = os.path.dirname(os.path.dirname(os.path.dirname(os.environ["TESSARIN_PROGRAM"])))
        run = subprocess.run(["bash", os.path.join(REPO, "examples", "run.sh"), build],
                             env=dict(os.environ, FOLDER=os.path.join(self.work, "r"), RUNS="2",
                                      CONF="tessarin-dope.conf"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertRegex(lines[1], r"^run 1/2: 2 decoys, \d+ s$")
        self.assertRegex(lines[2], r"^run 2/2: 2 decoys, \d+ s$")
        self.assertRegex(lines[3], r"^4 decoys in \d+ s \(no native/1adz.pdb to compare them with\), lowest energy first:$")
        listed = [l.split() for l in lines[6:10]]
        # Each decoy's own energy line, lowest first.
        out = [d for d in os.listdir(os.path.join(self.work, "r", "out")) if d.startswith("run-")][0]
        decoys = os.path.join(self.work, "r", "out", out, "tessarin-dope")
        energies = []
        for name, energy in listed:
            with open(os.path.join(decoys, name)) as f:
                remark = next(l for l in f if l.startswith("REMARK   2 Energy ="))
            self.assertEqual(float(energy), float(remark[19:]))
            energies.append(float(energy))
        self.assertEqual(energies, sorted(energies))
        self.assertEqual(sorted(n for n, _ in listed), sorted(f for f in os.listdir(decoys) if f.endswith(".pdb")))
        with open(os.path.join(decoys, "energies.txt")) as f:
            self.assertEqual([l.split() for l in f.read().splitlines()], listed)


if __name__ == "__main__":
    unittest.main()
