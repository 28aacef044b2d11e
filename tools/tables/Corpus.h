// The corpus of the table families: native chains written by the driver
// script (one-letter sequence, three-state secondary structure from mkdssp,
// Cα trace), assembled into full residues by the program's own backbone
// assembler, so the tables see the atoms a term meets at run time.
//
// Corpus file: "#" lines are comments; a chain is a line
//     chain <name> <n>
// followed by n lines "<one-letter code> <H|E|C> <x> <y> <z>".
#pragma once

#include "common/Residue.h"

#include <BALL/MATHS/vector3.h>

#include <iosfwd>
#include <string>
#include <vector>

struct CorpusChain {
    std::string name;
    std::string sequence;
    std::string ss;
    std::vector<BALL::Vector3> trace;
    std::vector<RESIDUE> residues;  // filled by assembleCorpus
};

// Throws FatalError naming source and line for a malformed file.
std::vector<CorpusChain> readCorpus(std::istream& in, const std::string& source);
std::vector<CorpusChain> readCorpusFile(const std::string& path);

// Assembles every chain with the tables of the assembly folder.
void assembleCorpus(std::vector<CorpusChain>& chains, const std::string& assemblyDir);
