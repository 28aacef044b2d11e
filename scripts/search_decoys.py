"""The folding program's own decoys of a chain, and the full energy of a
model as the program scores it: run folders for chains given by sequence and
secondary structure, Metropolis searches with fixed seeds run side by side,
the decoys read back in a fixed order, and a model's energy read from a
refinement run.

Imported by derive_tables.py (the full energy's weights), heldout_check.py
and model_energy.py; reads decoys through gemmi (scripts/chains.py).
"""

import concurrent.futures
import os
import shutil
import subprocess
import tempfile

from chains import PROTEIN, polymer_chains
from prepare_protein import horiz_text, pretag_text

# What a run folder links from the data folder (examples/ or a scratch copy).
DATA_LINKS = ("config", "probT.txt", "2probT.txt")
MODEL_FILES = ("option.txt", "templates.txt", "model.txt")
SEARCH = ("-a", "MCMC", "-s", "1")  # Metropolis with simulated annealing, two decoys a run


def default_jobs():
    """JOBS from the environment, else one per core."""
    try:
        return max(1, int(os.environ.get("JOBS", "")))
    except ValueError:
        return max(1, os.cpu_count() or 1)


def make_run_folder(folder, data, name, sequence, ss, native=None, config=None):
    """A folder the program folds name in: the per-protein inputs (the given
    secondary structure at confidence 9, standing in for a prediction), links
    to the data folder's tables and label statistics, and a model folder whose
    BBQ.dat and config link into the data folder's config, as examples/model
    does. native, PDB text, becomes native/<name>.pdb; config, a folder, takes
    the place of the data folder's config as the tables the energy terms read
    (the assembly's BBQ.dat stays the data folder's)."""
    data = os.path.abspath(data)
    os.makedirs(os.path.join(folder, "protein"), exist_ok=True)
    note = "mkdssp assignment of the native (three states), confidence 9"
    files = {
        name + ".seq": ">%s\n%s\n" % (name, sequence),
        name + ".newss": ">%s %s\n%s\n" % (name, note, ss),
        name + ".horiz": horiz_text(sequence, ss, [9] * len(sequence), note),
        name + ".pretag": pretag_text(sequence, ss),
    }
    for file, text in files.items():
        with open(os.path.join(folder, "protein", file), "w", newline="\n") as f:
            f.write(text)
    if native is not None:
        os.makedirs(os.path.join(folder, "native"), exist_ok=True)
        with open(os.path.join(folder, "native", name + ".pdb"), "w", newline="\n") as f:
            f.write(native)
    for link in DATA_LINKS:
        target = os.path.abspath(config) if link == "config" and config else os.path.join(data, link)
        os.symlink(target, os.path.join(folder, link))
    model = os.path.join(folder, "model")
    os.makedirs(model, exist_ok=True)
    for file in MODEL_FILES:
        os.symlink(os.path.join(data, "model", file), os.path.join(model, file))
    os.symlink(os.path.join(data, "config", "BBQ.dat"), os.path.join(model, "BBQ.dat"))
    os.symlink(os.path.join(data, "config"), os.path.join(model, "config"))


def search(tessarin, folder, name, conf, seed, out):
    """One Metropolis run with simulated annealing (two decoys) into out;
    the decoys' paths in a fixed order (by their text: their names are drawn
    afresh each run)."""
    os.makedirs(out, exist_ok=True)
    result = subprocess.run([tessarin, "-r", str(seed), *SEARCH, "-f", os.path.abspath(conf), "-o", out, name],
                            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            errors="replace")
    if result.returncode != 0:
        tail = "\n".join(result.stderr.splitlines()[-3:])
        raise RuntimeError("%s in %s (seed %d, %s) failed with status %d:\n%s"
                           % (tessarin, folder, seed, conf, result.returncode, tail))
    decoys = [os.path.join(out, f) for f in os.listdir(out) if f.startswith(name) and f.endswith(".pdb")]
    return sorted(decoys, key=read_text)


def read_text(path):
    with open(path) as f:
        return f.read()


def run_all(jobs, calls):
    """Runs each (function, args...) of calls on up to jobs threads (each
    waiting on a program); the results in the order of calls."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(call[0], *call[1:]) for call in calls]
        return [f.result() for f in futures]


def ca_trace(path):
    """The Cα coordinates of a decoy or native PDB file, in order."""
    return [r.atoms["CA"][0] for chain in polymer_chains(path) if chain.kind == PROTEIN
            for r in chain.residues if "CA" in r.atoms]


def decoy_record(name, sequence, ss, trace):
    """A decoy in the corpus format of tools/tables."""
    rows = ["chain %s %d\n" % (name, len(trace))]
    rows.extend("%s %s %.3f %.3f %.3f\n" % (a, s, x, y, z) for a, s, (x, y, z) in zip(sequence, ss, trace))
    return "".join(rows)


def read_sequence(folder, name):
    """The sequence of protein/<name>.seq in a run folder."""
    with open(os.path.join(folder, "protein", name + ".seq")) as f:
        return "".join(l.strip() for l in f if not l.startswith(">"))


def model_energy(tessarin, folder, name, conf, model):
    """The energy the program gives model (a PDB file of name's residues)
    under conf: a refinement run whose segment file marks the first residue
    alone rebuilds the model's Cα trace from its own angles (the first bond
    3.8 A) and prints "First_Energy=" before its search, which is stopped
    there. A run that ends without that line raises RuntimeError with the end
    of its log."""
    sequence = read_sequence(folder, name)
    with tempfile.TemporaryDirectory() as tmp:
        segments = os.path.join(tmp, "first.pir")
        with open(segments, "w") as f:
            f.write(">P1;model\nsequence:model::::::::\n-%s*\n>P1;target\nsequence:target::::::::\n%s*\n"
                    % (sequence[1:], sequence))
        process = subprocess.Popen([tessarin, "-R", os.path.abspath(model), "-S", segments, "-r", "1", *SEARCH,
                                    "-f", os.path.abspath(conf), "-o", tmp, name],
                                   cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                   errors="replace")
        energy = None
        tail = []
        for line in process.stderr:
            if line.startswith("First_Energy="):
                energy = float(line[len("First_Energy="):].split(";")[0])
                break
            tail = (tail + [line.rstrip("\n")])[-3:]
        process.kill()
        process.wait()
        process.stderr.close()
    if energy is None:
        raise RuntimeError("%s: no energy from %s; the end of its log:\n%s" % (model, tessarin, "\n".join(tail)))
    return energy


def remove(path):
    shutil.rmtree(path, ignore_errors=True)
