#include "structure/RamaTypology.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "common/InputFile.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

namespace {

const char* const kEndSection = "End section";

// Splits "key=value" at runs of equals signs; false when there is no value.
bool keyValue(const std::string& line, std::string& key, std::string& value) {
    strtokenizer tokens(line, "=");
    if (tokens.count_tokens() < 2) return false;
    key = tokens.token(0);
    value = tokens.token(1);
    return true;
}

// x minus its integer part, with the sign of x.
double signedFraction(double x) { return x - std::trunc(x); }

bool inside(double angle, double corner, double length) {
    const double reduced = corner + 360.0 * signedFraction((angle - corner) / 360.0);
    return corner <= reduced && reduced <= corner + length;
}

}  // namespace

int PhiPsiBox::LoadFromStream(std::istream& in) {
    std::string line, key, value;
    while (readLine(in, line)) {
        if (line == kEndSection) break;
        if (line.empty() || !keyValue(line, key, value)) continue;
        // A centre becomes a corner with the length held at that moment, so
        // the Length lines must come first.
        if (key == "Length[phi]")
            Length[0] = std::atof(value.c_str());
        else if (key == "Length[psi]")
            Length[1] = std::atof(value.c_str());
        else if (key == "Center[phi]")
            Corner[0] = std::atof(value.c_str()) - 0.5 * Length[0];
        else if (key == "Center[psi]")
            Corner[1] = std::atof(value.c_str()) - 0.5 * Length[1];
    }
    return 0;
}

int RamaBasin::LoadFromStream(std::istream& in) {
    std::string line, key, value;
    while (readLine(in, line)) {
        if (line == kEndSection) break;
        if (line.empty()) continue;
        if (line == "Start bounding-box section") {
            BoundBox.LoadFromStream(in);
            continue;
        }
        if (!keyValue(line, key, value)) continue;
        if (key == "Code")
            Code = std::atoi(value.c_str());
        else if (key == "Name")
            Name = value;
    }
    return 0;
}

int RamaTypology::LoadFromStream(std::istream& in) {
    std::string line;
    while (readLine(in, line)) {
        if (line == "Start basin section") {
            BasinsList.emplace_back();
            BasinsList.back().LoadFromStream(in);
        }
    }
    return 0;
}

int RamaTypology::LoadFromFile(const std::string& FileName) {
    std::cerr << "RamaTypology::LoadFromFile(" << FileName << ")" << std::endl;
    std::ifstream in = openInputFile(FileName);
    if (!in) {
        // Without basins every residue types as 3; worth a line, not a stop.
        std::cerr << FileName << ": cannot open the Ramachandran typology; every residue gets basin 3"
                  << std::endl;
        return 0;
    }
    std::string line;
    while (readLine(in, line))
        if (line == "Start typology section") LoadFromStream(in);
    return 0;
}

int RamaTypology::PhiPsiToRBasin(double phi, double psi) const {
    for (const RamaBasin& basin : BasinsList) {
        const PhiPsiBox& box = basin.BoundBox;
        if (inside(phi, box.Corner[0], box.Length[0]) && inside(psi, box.Corner[1], box.Length[1]))
            return basin.Code;
    }
    return 3;
}
