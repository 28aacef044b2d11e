#!/usr/bin/env python3
"""Writes a synthetic gated CNF model (weight file and label file) and/or a
numeric pretag file, for tests and fixture model folders. Nothing in this
system trains a gated model, so these stand in for trained ones.

Labels are "d0", "f0", "f1", ...: "d0" first for order 1 and last for orders 2
and 3 (those orders take the last label as the boundary label). Every
allowed-transition flag is set, except a seeded random fraction (--drop) that
never removes what the sampler needs: the boundary label's start transition
to itself (orders 2, 3) and at least one transition of every label (order 1).

--second-build writes the second build's model of order 2 or 4 instead: pair
states (previous label + 1) x L + label with transition weights per pair
state, a "num_gates2:" header key (order 4: a second gate layer of --gates2
gates), a "weights:" line ending the header, and a label file without flags
("d0" last). --drop there sets that fraction of the transition weights to
exactly 0 (a transition the model lacks), never all of the boundary label's
start state (L - 1), which begins every chain.

Examples:
  scripts/make_gated_model.py --order 2 --labels 4 --weights m.weights \\
      --label-file m.labels --pretag p.pretag --residues 6 --seed 3 --drop 0.2
  scripts/make_gated_model.py --labels 4 --pretag other.pretag --residues 9 --seed 5
  scripts/make_gated_model.py --second-build --order 4 --labels 3 --gates2 3 \\
      --weights m.weights --label-file m.labels --seed 7 --drop 0.2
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


def second_build_layout(order, L, gates, gates2, dim_features):
    """Block offsets of the second build's weight array: transitions, state
    gates, gate-to-gate weights (order 4) and gate inputs; and num_params."""
    S = (L + 1) * L
    gate_start = L * (S + 1)
    if order == 2:
        feature_start = gate_start + gates * S
        return gate_start, feature_start, feature_start + gates * dim_features
    feature_start = gate_start + gates * S + gates * gates2
    return gate_start, feature_start, feature_start + gates2 * dim_features


def write_second_build_weights(path, order, L, gates, gates2, window, dim, scale, drop, rng):
    dim_features = window * dim + 1
    gate_start, _, num_params = second_build_layout(order, L, gates, gates2, dim_features)
    values = [rng.uniform(-scale, scale) for _ in range(num_params)]
    # Transition weight of label c after state p (p = -1: the sequence start)
    # sits at c + L x (p + 1); a weight of exactly 0 is a missing transition.
    if drop > 0:
        for i in range(gate_start):
            if rng.random() < drop:
                values[i] = 0.0
        boundary = [c + L * L for c in range(L)]  # row of state L - 1
        if all(values[i] == 0.0 for i in boundary):
            values[boundary[0]] = scale / 2
    header = [("num_params:", num_params), ("num_gates:", gates)]
    if order == 4:
        header.append(("num_gates2:", gates2))
    header += [("window_size:", window), ("dim_features:", dim_features), ("num_labels:", L), ("dim_one_pos:", dim)]
    write_weight_file(path, header, ["0" if v == 0.0 else "%.10g" % v for v in values])


def write_second_build_labels(path, L):
    with open(path, "w") as out:
        out.write("num_label: %d\n" % L)
        for i, name in enumerate(label_names(2, L)):
            out.write("%d %s\n" % (i, name))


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


def write_weight_file(path, header, values):
    """Header lines "key value", a "weights:" line, then the weights, eight a line."""
    with open(path, "w") as out:
        for key, value in header:
            out.write("%s %d\n" % (key, value))
        out.write("weights:\n")
        for i in range(0, len(values), 8):
            out.write(" ".join(values[i:i + 8]) + "\n")


def write_weights(path, order, L, gates, window, dim, scale, rng):
    dim_features = window * dim + 1
    num_params = (L + 1) * L + L * gates + gates * dim_features
    header = [("num_params:", num_params), ("num_gates:", gates), ("window_size:", window),
              ("dim_features:", dim_features), ("num_labels:", L), ("dim_one_pos:", dim)]
    write_weight_file(path, header, ["%.10g" % rng.uniform(-scale, scale) for _ in range(num_params)])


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
    parser.add_argument("--order", type=int, choices=(1, 2, 3, 4), default=1)
    parser.add_argument("--second-build", action="store_true",
                        help="the second build's model (orders 2 and 4, no flags)")
    parser.add_argument("--gates2", type=int, default=2, help="second-layer gates (second build, order 4)")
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
    if args.second_build and args.order not in (2, 4):
        parser.error("--second-build writes orders 2 and 4")
    if not args.second_build and args.order == 4:
        parser.error("order 4 is a second-build model: add --second-build")
    if args.gates2 < 1:
        parser.error("--gates2 must be positive")

    # One generator per file, so each file depends only on the seed and its
    # own options.
    if args.weights and args.second_build:
        write_second_build_weights(args.weights, args.order, args.labels, args.gates, args.gates2, args.window,
                                   args.dim, args.scale, args.drop, random.Random(args.seed))
    elif args.weights:
        write_weights(args.weights, args.order, args.labels, args.gates, args.window, args.dim, args.scale,
                      random.Random(args.seed))
    if args.label_file and args.second_build:
        write_second_build_labels(args.label_file, args.labels)
    elif args.label_file:
        write_labels(args.label_file, args.order, args.labels, args.drop, random.Random(args.seed + 1))
    if args.pretag:
        write_pretag(args.pretag, args.residues, args.dim, random.Random(args.seed + 2))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
