"""The scripts behind the READMEs' figures: the held-out check's statistics
and report line, worked by hand, and model_energy.py on the example's native
(examples/README.md and README.md give its energy, -50.06) and on models
that are not of the example protein."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "scripts"))

import heldout_check  # noqa: E402


class HeldOutCheckTest(unittest.TestCase):
    def test_spearman_worked_by_hand(self):
        cases = [
            # ranks 1 2 3 4 and 1 3 2 4: sum d^2 = 2, rho = 1 - 6 * 2 / (4 * 15)
            ("one swap", [1, 2, 3, 4], [1, 3, 2, 4], 0.8),
            ("reversed", [10.0, 20.0, 30.0], [0.3, 0.2, 0.1], -1.0),
            # x ranks 1.5 1.5 3 (the tie shares its mean rank), y ranks 3 2 1:
            # Pearson of the ranks, -1.5 / sqrt(1.5 * 2)
            ("a tie", [1, 1, 2], [3, 2, 1], -1.5 / 3 ** 0.5),
            ("no spread", [5, 5, 5], [1, 2, 3], None),
        ]
        for what, x, y, rho in cases:
            with self.subTest(what):
                got = heldout_check.spearman(x, y)
                if rho is None:
                    self.assertIsNone(got)
                else:
                    self.assertAlmostEqual(got, rho, places=12)

    def test_report_line_of_one_chain(self):
        # Native -94.50. Decoy energies -90, -100.65, -80, -95, -70: three of
        # five above it (60 %), the lowest -100.65. Energy ranks 3 1 4 2 5,
        # TM-score ranks 3 5 1 4 2: sum d^2 = 38, rho = 1 - 6 * 38 / (5 * 24)
        # = -0.90. TM-scores: best 0.25, median 0.20.
        decoys = [(-90.0, 0.20), (-100.65, 0.25), (-80.0, 0.18), (-95.0, 0.22), (-70.0, 0.19)]
        lines = heldout_check.report([("bpti", 58, -94.50, decoys)], "tessarin-full.conf", 10).splitlines()
        self.assertEqual(lines[2], "bpti       58     -94.50      60.0   -0.90    0.2500    0.2000     -100.65")
        self.assertEqual(lines[3], "natives below 90 % of their decoys or more: 0 of 1 chains; median rho -0.90")


NATIVE_2SDF = os.path.join(REPO, "examples", "native", "2sdf.pdb")


def renamed(pdb_text, rename):
    """pdb_text with each ATOM record's residue name (columns 18-20) replaced
    by rename(residue number, name)."""
    lines = []
    for line in pdb_text.splitlines(keepends=True):
        if line.startswith("ATOM  "):
            line = line[:17] + rename(int(line[22:26]), line[17:20]) + line[20:]
        lines.append(line)
    return "".join(lines)


@unittest.skipUnless(os.environ.get("TESSARIN_PROGRAM"), "needs TESSARIN_PROGRAM")
class ModelEnergyTest(unittest.TestCase):
    def run_script(self, *args, tessarin=None, env=None):
        return subprocess.run([sys.executable, os.path.join(REPO, "scripts", "model_energy.py"), *args,
                               "--tessarin", tessarin or os.environ["TESSARIN_PROGRAM"]],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300, env=env)

    def model(self, rename):
        with open(NATIVE_2SDF) as f:
            text = renamed(f.read(), rename)
        work = tempfile.mkdtemp(prefix="model-energy-")
        self.addCleanup(shutil.rmtree, work)
        path = os.path.join(work, "model.pdb")
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_the_examples_native(self):
        r = self.run_script(NATIVE_2SDF)
        self.assertEqual(r.returncode, 0, r.stderr)
        energy, path = r.stdout.split()
        self.assertEqual(path, NATIVE_2SDF)
        self.assertEqual("%.2f" % float(energy), "-50.06")
        self.assertEqual(r.stderr, "model_energy: the program %s\n" % os.path.abspath(os.environ["TESSARIN_PROGRAM"]))

    def test_a_missing_model(self):
        r = self.run_script(os.path.join(HERE, "no-such-model.pdb"))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.splitlines()[-1],
                         "model_energy: %s: no such file" % os.path.join(HERE, "no-such-model.pdb"))

    def test_a_model_of_another_protein_is_refused(self):
        # In 2sdf residue 1 is K, residue 30 N.
        cases = [
            ("every residue ALA", lambda n, name: "ALA", "residue 1 (ALA 1) is K in the sequence"),
            ("one point mutant", lambda n, name: "TRP" if n == 30 else name, "residue 30 (TRP 30) is N in the sequence"),
            ("a D-amino acid has no parent here", lambda n, name: "DLY" if n == 1 else name,
             "residue 1 (DLY 1) is K in the sequence"),
        ]
        for what, rename, said in cases:
            with self.subTest(what):
                model = self.model(rename)
                r = self.run_script(model)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(r.stderr.splitlines()[-1], "model_energy: %s: not a model of 2sdf: %s" % (model, said))

    def test_modified_residues_read_as_their_parent(self):
        # N6-methyllysine for every lysine: gemmi's table gives it the parent K.
        r = self.run_script(self.model(lambda n, name: "MLY" if name == "LYS" else name))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual("%.2f" % float(r.stdout.split()[0]), "-50.06")

    def test_a_program_that_is_not_executable(self):
        work = tempfile.mkdtemp(prefix="model-energy-")
        self.addCleanup(shutil.rmtree, work)
        program = os.path.join(work, "tessarin")
        with open(program, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(program, 0o644)
        r = self.run_script(NATIVE_2SDF, tessarin=program)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, "", "model_energy: %s: not executable\n" % program))


if __name__ == "__main__":
    unittest.main()
