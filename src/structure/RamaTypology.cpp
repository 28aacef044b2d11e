#include "structure/RamaTypology.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"
#include "common/TableDamage.h"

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

// Why the text is not a whole typology: every basin
// section and its box closed, a code and a box of four keys per basin, and
// numbers where the keys want them. The reader itself takes whatever it
// finds, which for a file cut short or overwritten is a few basins with
// boxes of zero width.
tabledamage::Fault typologyDamage(std::istream& in) {
    enum class Level { Top, Typology, Basin, Box };
    static const char* const kBoxKeys[] = {"Length[phi]", "Length[psi]", "Center[phi]", "Center[psi]"};
    Level level = Level::Top;
    std::string line, key, value;
    int lineNo = 0, basins = 0, basinLine = 0;
    bool code = false, box = false, boxKeys[4] = {false, false, false, false};
    while (readLine(in, line)) {
        ++lineNo;
        switch (level) {
            case Level::Top:
                if (line == "Start typology section") level = Level::Typology;
                break;
            case Level::Typology:
                if (line == "Start basin section") {
                    level = Level::Basin;
                    ++basins;
                    basinLine = lineNo;
                    code = box = false;
                }
                break;
            case Level::Basin:
                if (line == kEndSection) {
                    if (!code) return {basinLine, "basin section " + std::to_string(basins) + " has no Code"};
                    if (!box) return {basinLine, "basin section " + std::to_string(basins) + " has no bounding box"};
                    level = Level::Typology;
                } else if (line == "Start bounding-box section") {
                    level = Level::Box;
                    box = true;
                    for (bool& k : boxKeys) k = false;
                } else if (!line.empty() && keyValue(line, key, value) && key == "Code") {
                    if (int number; !parseInt(unpadded(value), number))
                        return {lineNo, "Code " + tabledamage::notANumber(unpadded(value), true)};
                    code = true;
                }
                break;
            case Level::Box:
                if (line == kEndSection) {
                    for (int k = 0; k < 4; ++k)
                        if (!boxKeys[k])
                            return {lineNo, "the bounding box of basin section " + std::to_string(basins) +
                                   " lacks " + kBoxKeys[k]};
                    level = Level::Basin;
                } else if (!line.empty() && keyValue(line, key, value)) {
                    for (int k = 0; k < 4; ++k) {
                        if (key != kBoxKeys[k]) continue;
                        if (double x; !parseDouble(unpadded(value), x))
                            return {lineNo, key + " " + tabledamage::notANumber(unpadded(value))};
                        boxKeys[k] = true;
                    }
                }
                break;
        }
    }
    if (level == Level::Top) return {0, "holds no typology section"};
    if (level != Level::Typology)
        return {lineNo, "the file ends inside basin section " + std::to_string(basins) + " (line " +
               std::to_string(basinLine) + ")"};
    if (basins == 0) return {0, "holds no basin section"};
    return {};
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
            Length[0] = leadingDouble(value);
        else if (key == "Length[psi]")
            Length[1] = leadingDouble(value);
        else if (key == "Center[phi]")
            Corner[0] = leadingDouble(value) - 0.5 * Length[0];
        else if (key == "Center[psi]")
            Corner[1] = leadingDouble(value) - 0.5 * Length[1];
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
            Code = static_cast<int>(leadingLong(value));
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
        std::cerr << FileName << ": warning: cannot open the Ramachandran typology; every residue gets basin 3"
                  << std::endl;
        return 0;
    }
    // Checked before it is read: a typology that is not whole is no
    // typology, as if the file were missing (a few boxes of a file cut short
    // would type some residues and not others).
    std::istringstream text(readAll(in));
    const tabledamage::Fault damage = typologyDamage(text);
    if (damage) {
        std::cerr << tabledamage::warning(FileName, damage.line, damage.what + "; every residue gets basin 3")
                  << std::endl;
        return 0;
    }
    text.clear();
    text.seekg(0);
    std::string line;
    while (readLine(text, line))
        if (line == "Start typology section") LoadFromStream(text);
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
