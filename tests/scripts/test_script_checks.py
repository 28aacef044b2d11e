"""The scripts' own checks before they start work: the held-out check's
options, --help and stray arguments of the make_* and derive_* scripts
(nothing in the project written), where examples/run.sh and
model_energy.py find the folding program, and a python3 without Debian's
modules running a script under Debian's own."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SCRIPTS = os.path.join(REPO, "scripts")
NATIVE_2SDF = os.path.join(REPO, "examples", "native", "2sdf.pdb")
TIMEOUT = 120


def run(argv, **kwargs):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=TIMEOUT, **kwargs)


def write_program(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
    return path


class Work(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="script-checks-")
        self.addCleanup(shutil.rmtree, self.work)

    def path(self, *parts):
        return os.path.join(self.work, *parts)


class HeldOutCheckOptionsTest(Work):
    def test_refused_in_one_line_before_any_work(self):
        program = write_program(self.path("tessarin"), "#!/bin/sh\n")
        idle = self.path("idle")
        with open(idle, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(idle, 0o644)
        work = self.path("work")
        os.mkdir(work)
        missing = self.path("no-such-program")
        cases = [
            ("no runs", ["--runs", "0"], "--runs is a count of 1 or more, not 0"),
            ("fewer than none", ["--runs", "-1"], "--runs is a count of 1 or more, not -1"),
            ("no chains", ["--chains", "0"], "--chains is a count of 1 or more, not 0"),
            ("a work folder that exists", ["--work", work], "%s exists; --work names a folder to create" % work),
            ("no program", ["--tessarin", missing], "%s: no program (build first: bash scripts/build.sh)" % missing),
            ("a program not executable", ["--tessarin", idle], "%s: not executable" % idle),
        ]
        for what, args, said in cases:
            with self.subTest(what):
                r = run([sys.executable, os.path.join(SCRIPTS, "heldout_check.py"), "--tessarin", program] + args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (1, "", "heldout_check: %s\n" % said))
        self.assertEqual(os.listdir(work), [])


def snapshot(root):
    """(path, size, mtime) of every file of the project outside .git/, Python's
    caches and the folders git ignores at the top (build*/, out*/, runs/),
    where other tests write while this one runs (a sanitizer build's ctest
    log in build-asan/)."""
    def written_by_runs(d):
        return d == ".git" or d == "runs" or d.startswith("build") or d.startswith("out")
    seen = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d != "__pycache__" and not (folder == root and written_by_runs(d))]
        for name in files:
            status = os.lstat(os.path.join(folder, name))
            seen.append((os.path.join(folder, name), status.st_size, status.st_mtime_ns))
    return sorted(seen)


class EntryTest(unittest.TestCase):
    SCRIPTS = ["make_gated_model.py", "make_quennel_fixtures.py", "make_sampler_fixtures.py",
               "derive_bbq_tables.py", "derive_example_data.py", "derive_tables.py", "derive_templates.py"]

    def test_help_and_stray_arguments_write_nothing(self):
        before = snapshot(REPO)
        for script in self.SCRIPTS:
            with self.subTest(script):
                r = run([sys.executable, os.path.join(SCRIPTS, script), "--help"])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith("usage: " + script), r.stdout)
                r = run([sys.executable, os.path.join(SCRIPTS, script), "--no-such-option"])
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertTrue(r.stderr.startswith("usage: " + script), r.stderr)
                self.assertEqual(r.stdout, "")
        self.assertEqual(snapshot(REPO), before)


class RunScriptProgramTest(Work):
    """examples/run.sh copied into a project of its own, folding a run
    folder with a stand-in program that writes one decoy and says which it
    is."""

    def setUp(self):
        super().setUp()
        self.script = self.path("project", "examples", "run.sh")
        os.makedirs(os.path.dirname(self.script))
        shutil.copy(os.path.join(REPO, "examples", "run.sh"), self.script)
        folder = self.path("folder")
        os.makedirs(os.path.join(folder, "protein"))
        with open(os.path.join(folder, "protein", "toy.seq"), "w") as f:
            f.write(">toy\nMKVL\n")
        with open(os.path.join(folder, "tessarin.conf"), "w") as f:
            f.write("")
        self.env = dict(os.environ, FOLDER=folder, CONF="tessarin.conf", RUNS="1")
        self.built = self.path("project", "build", "src", "driver", "tessarin")
        self.on_path = self.path("bin", "tessarin")
        self.env["PATH"] = self.path("bin") + os.pathsep + self.env.get("PATH", "")

    def stand_in(self, path):
        # Its last argument is the protein, the one after -o the decoy folder.
        write_program(path, '#!/bin/sh\nwhile [ $# -gt 1 ]; do [ "$1" = -o ] && out=$2; shift; done\n'
                            'printf "REMARK   2 Energy =  -1.5\\n" > "$out/${1}1.pdb"\n')

    def run_script(self, *args):
        return run(["bash", self.script, *args], env=self.env, cwd=self.work)

    def test_the_build_first_then_the_path(self):
        self.stand_in(self.built)
        self.stand_in(self.on_path)
        r = self.run_script()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "run.sh: the program %s\n" % self.built)
        os.remove(self.built)
        r = self.run_script()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "run.sh: the program %s\n" % self.on_path)
        self.assertIn("1 decoys in", r.stdout)

    def test_no_program(self):
        self.stand_in(self.on_path)
        # A build folder given is the only place looked in.
        given = self.path("elsewhere")
        r = self.run_script(given)
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertEqual(r.stderr, "run.sh: no program at %s/src/driver/tessarin (build first: bash scripts/build.sh)\n"
                         % given)
        os.remove(self.on_path)
        r = self.run_script()
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertEqual(r.stderr, "run.sh: no program at %s/build/src/driver/tessarin nor tessarin on the PATH"
                         " (build first: bash scripts/build.sh)\n" % self.path("project"))


class ModelEnergyProgramTest(Work):
    """model_energy.py copied with the scripts into a project of its own,
    with stand-in programs that print an energy of their own."""

    def test_the_build_first_then_the_path(self):
        project = self.path("project")
        shutil.copytree(SCRIPTS, os.path.join(project, "scripts"), ignore=shutil.ignore_patterns("__pycache__"))
        built = write_program(os.path.join(project, "build", "src", "driver", "tessarin"),
                              "#!/bin/sh\necho 'First_Energy=-2.5;' >&2\n")
        on_path = write_program(self.path("bin", "tessarin"), "#!/bin/sh\necho 'First_Energy=-1.5;' >&2\n")
        env = dict(os.environ, PATH=self.path("bin") + os.pathsep + os.environ.get("PATH", ""))
        argv = [sys.executable, os.path.join(project, "scripts", "model_energy.py"), NATIVE_2SDF,
                "--folder", os.path.join(REPO, "examples")]
        for program, energy in ((built, "-2.5000"), (on_path, "-1.5000")):
            with self.subTest(program):
                r = run(argv, env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, "%s  %s\n" % (energy, NATIVE_2SDF))
                self.assertEqual(r.stderr, "model_energy: the program %s\n" % program)
            if program == built:
                os.remove(built)


class OtherPython3Test(Work):
    def test_a_python3_without_gemmi_runs_the_script_under_debians(self):
        debian = "/usr/bin/python3"
        if run([debian, "-c", "import gemmi, scipy"]).returncode != 0:
            self.skipTest("Debian's python3 lacks gemmi or scipy")
        # A virtual environment without Debian's packages stands in for a
        # version manager's python3.
        venv = self.path("venv")
        if run([debian, "-m", "venv", "--without-pip", venv]).returncode != 0:
            self.skipTest("no virtual environment (python3-venv)")
        python = os.path.join(venv, "bin", "python3")
        self.assertNotEqual(run([python, "-c", "import gemmi"]).returncode, 0)
        r = run([python, os.path.join(SCRIPTS, "heldout_check.py"), "--tessarin", "x", "--runs", "0"], cwd=self.work)
        self.assertEqual((r.returncode, r.stderr), (1, "heldout_check: --runs is a count of 1 or more, not 0\n"))
        r = run([python, os.path.join(SCRIPTS, "model_energy.py"), "--help"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith("usage: model_energy.py"))
        # prepare_protein.py reaches gemmi only where it reads the structure.
        example = os.path.join(REPO, "examples")
        r = run([python, os.path.join(SCRIPTS, "prepare_protein.py"), "2sdf",
                 "--fasta", os.path.join(example, "protein", "2sdf.seq"),
                 "--pdb", os.path.join(example, "native", "2sdf.pdb"), "--out", self.path("2sdf")], cwd=self.work)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isfile(self.path("2sdf", "native", "2sdf.pdb")))


if __name__ == "__main__":
    unittest.main()
