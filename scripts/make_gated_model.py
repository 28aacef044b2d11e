#!/usr/bin/env python3
"""Writes a synthetic gated CNF model (weight file and label file) and/or a
numeric pretag file, for tests and fixture model folders. Nothing in this
system trains a gated model, so these stand in for trained ones.

Labels are "d0", "f0", "f1", ...: "d0" first for order 1 and last for orders 2
and 3 (those orders take the last label as the boundary label). Every
allowed-transition flag is set, except a seeded random fraction (--drop) that
never removes what the sampler needs: the boundary label's start transition
to itself (orders 2, 3) and at least one transition of every label (order 1).

Examples:
  scripts/make_gated_model.py --order 2 --labels 4 --weights m.weights \\
      --label-file m.labels --pretag p.pretag --residues 6 --seed 3 --drop 0.2
  scripts/make_gated_model.py --labels 4 --pretag other.pretag --residues 9 --seed 5
The weight layout (and so --labels, --gates, --window, --dim) must match
between a model and the pretag files used with it; --dim is dim_one_pos, so a
pretag row holds dim - 1 numbers.
"""

import argparse
import random
import sys


def label_names(order, count):
    clusters = ["f%d" % i for i in range(count - 1)]
    return ["d0"] + clusters if order == 1 else clusters + ["d0"]


def state_count(order, L):
    if order == 1:
        return L
    if order == 2:
        return (L + 1) * L
    return ((L + 1) * L + 1) * L


def successor(order, L, s, y):
    current = s % L
    if order == 2:
        return (current + 1) * L + y
    previous = s // L - 1
    previous = previous % L if previous >= 0 else -1
    return ((previous + 1) * L + current + 1) * L + y


def make_flags(order, L, drop, rng):
    S = state_count(order, L)
    flags = [[1] * L for _ in range(S)]
    if drop <= 0:
        return flags
    for s in range(S):
        for y in range(L):
            if rng.random() < drop:
                flags[s][y] = 0
    if order == 1:
        # Every label needs a transition of its own, in or out.
        for y in range(L):
            if not any(flags[y]) and not any(flags[s][y] for s in range(S)):
                flags[y][y] = 1
    else:
        flags[L - 1][L - 1] = 1
    return flags


def write_weights(path, order, L, gates, window, dim, scale, rng):
    dim_features = window * dim + 1
    num_params = (L + 1) * L + L * gates + gates * dim_features
    with open(path, "w") as out:
        out.write("num_params: %d\n" % num_params)
        out.write("num_gates: %d\n" % gates)
        out.write("window_size: %d\n" % window)
        out.write("dim_features: %d\n" % dim_features)
        out.write("num_labels: %d\n" % L)
        out.write("dim_one_pos: %d\n" % dim)
        out.write("weights:\n")
        values = ["%.10g" % rng.uniform(-scale, scale) for _ in range(num_params)]
        for i in range(0, num_params, 8):
            out.write(" ".join(values[i:i + 8]) + "\n")


def write_labels(path, order, L, drop, rng):
    names = label_names(order, L)
    flags = make_flags(order, L, drop, rng)
    with open(path, "w") as out:
        out.write("num_label: %d\n" % L)
        for i, name in enumerate(names):
            out.write("%d %s\n" % (i, name))
        for row in flags:
            out.write(" ".join(str(f) for f in row) + "\n")


def write_pretag(path, residues, dim, rng):
    with open(path, "w") as out:
        out.write("%d\n" % residues)
        for _ in range(residues):
            out.write(" ".join("%.4f" % rng.random() for _ in range(dim - 1)) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--order", type=int, choices=(1, 2, 3), default=1)
    parser.add_argument("--labels", type=int, default=4, help="number of labels, d0 included")
    parser.add_argument("--gates", type=int, default=2)
    parser.add_argument("--window", type=int, default=3)
    parser.add_argument("--dim", type=int, default=3, help="dim_one_pos (pretag row width + 1)")
    parser.add_argument("--residues", type=int, default=6)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--drop", type=float, default=0.0, help="fraction of flags cleared at random")
    parser.add_argument("--scale", type=float, default=1.0, help="weights are uniform in [-scale, scale]")
    parser.add_argument("--weights", help="weight file to write")
    parser.add_argument("--label-file", help="label file to write")
    parser.add_argument("--pretag", help="numeric pretag file to write")
    args = parser.parse_args(argv)
    if args.labels < 1 or args.gates < 1 or args.window < 1 or args.dim < 1 or args.residues < 1:
        parser.error("--labels, --gates, --window, --dim and --residues must be positive")
    if not (args.weights or args.label_file or args.pretag):
        parser.error("nothing to write: give --weights, --label-file and/or --pretag")

    # One generator per file, so each file depends only on the seed and its
    # own options.
    if args.weights:
        write_weights(args.weights, args.order, args.labels, args.gates, args.window, args.dim, args.scale,
                      random.Random(args.seed))
    if args.label_file:
        write_labels(args.label_file, args.order, args.labels, args.drop, random.Random(args.seed + 1))
    if args.pretag:
        write_pretag(args.pretag, args.residues, args.dim, random.Random(args.seed + 2))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
