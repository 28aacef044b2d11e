// Side-chain centre table ("sidechain.comm"): per residue type, the side-chain
// centroid in the local Cα frame of the backbone assembly, one point for an
// open Cα angle and one for a closed one.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <utility>

#include <BALL/MATHS/vector3.h>

// Residue name -> (point for an open Cα angle, point for a closed one).
typedef std::map<std::string, std::pair<BALL::Vector3, BALL::Vector3>> mapSideChainCenter;

// Announces the path on standard error ("Reading SideChain commFile file "),
// then adds the file's entries to centers. A file that cannot be opened adds
// nothing; the run goes on without side-chain centres. Always true.
bool ReadSideChainComm(const std::string& fname, mapSideChainCenter& centers);

// Pairs of lines: a residue name taken whole, then six numbers (open x y z,
// closed x y z). The first entry of a name wins. A table that is not whole
// (a number line of five tokens or fewer, text where a number belongs, a
// name the file ends after, no centres for one of the 19 residue types with
// a side chain) adds nothing, as a missing file, with one line on standard
// error naming source and fault. A number that strtod reads but that a float
// cannot hold (nan, inf, 1e308) ends the run (FatalError naming source and
// line). Always true.
bool ReadSideChainComm(std::istream& in, const std::string& source, mapSideChainCenter& centers);
