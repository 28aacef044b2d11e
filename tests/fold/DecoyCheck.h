// Reading a written decoy back, independently of the writers: its remark
// lines, its ATOM records by PDB column, and the Cα clashes it holds.
#pragma once

#include "structure/BackboneGeometry.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace decoycheck {

struct Decoy {
    bool hasEnergy = false;
    double energy = 0.0;
    bool hasShape = false;  // "REMARK   2 br=..; rg=..; ru=.." with three finite numbers
    bool hasLabels = false;
    std::vector<std::string> labels;
    int atoms = 0;
    std::vector<std::array<double, 3>> ca;  // in record order
    std::vector<std::string> caResidue;     // residue name of each CA
    // N, CA, C and O of each residue, in the order residue numbers first appear
    std::vector<backbonegeometry::ResidueAtoms> backbone;
    std::string error;                      // first record that does not parse, empty when all do
};

// A whole field as a number; false for blanks, trailing text or a non-finite value.
inline bool number(const std::string& text, double& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}

inline Decoy parse(const std::string& text) {
    Decoy d;
    std::istringstream in(text);
    std::string line;
    std::string residue;  // columns 22-27 of the last record: chain, number, insertion code
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        auto fail = [&](const std::string& what) {
            if (d.error.empty()) d.error = "line " + std::to_string(lineNo) + ": " + what + ": " + line;
        };
        if (line.compare(0, 19, "REMARK   2 Energy =") == 0) {
            d.hasEnergy = number(line.substr(19), d.energy);
            if (!d.hasEnergy) fail("energy");
        } else if (line.compare(0, 14, "REMARK   2 br=") == 0) {
            double br, rg, ru;
            const std::size_t rgAt = line.find("; rg="), ruAt = line.find("; ru=");
            d.hasShape = rgAt != std::string::npos && ruAt != std::string::npos &&
                         number(line.substr(14, rgAt - 14), br) && number(line.substr(rgAt + 5, ruAt - rgAt - 5), rg) &&
                         number(line.substr(ruAt + 5), ru);
            if (!d.hasShape) fail("br/rg/ru");
        } else if (line.compare(0, 28, "REMARK   3 SAMPLED LABELS : ") == 0) {
            d.hasLabels = true;
            std::istringstream labels(line.substr(28));
            std::string label;
            while (labels >> label) d.labels.push_back(label);
        } else if (line.compare(0, 6, "ATOM  ") == 0 || line.compare(0, 6, "HETATM") == 0) {
            double serial = 0, resSeq = 0, x = 0, y = 0, z = 0;
            if (line.size() < 54 || !number(line.substr(6, 5), serial) || !number(line.substr(22, 4), resSeq) ||
                !number(line.substr(30, 8), x) || !number(line.substr(38, 8), y) || !number(line.substr(46, 8), z)) {
                fail("ATOM record");
                continue;
            }
            ++d.atoms;
            if (d.backbone.empty() || line.substr(21, 6) != residue) {
                d.backbone.emplace_back();
                residue = line.substr(21, 6);
            }
            const std::string name = line.substr(12, 4);
            static const std::pair<const char*, const char*> kBackbone[] = {
                {" N  ", "N"}, {" CA ", "CA"}, {" C  ", "C"}, {" O  ", "O"}};
            for (const auto& atom : kBackbone)
                if (name == atom.first) d.backbone.back()[atom.second] = {x, y, z};
            if (name == " CA ") {
                d.ca.push_back({x, y, z});
                d.caResidue.push_back(line.substr(17, 3));
            }
        }
    }
    return d;
}

// Pairs of Cα two or more residues apart closer than the clash distance
// (4 Å, less the rounding of three printed decimals).
inline int clashes(const std::vector<std::array<double, 3>>& ca) {
    int count = 0;
    for (std::size_t i = 2; i < ca.size(); ++i)
        for (std::size_t j = 0; j + 2 <= i; ++j) {
            const double dx = ca[i][0] - ca[j][0], dy = ca[i][1] - ca[j][1], dz = ca[i][2] - ca[j][2];
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < 4.0 - 1e-3) ++count;
        }
    return count;
}

}  // namespace decoycheck
