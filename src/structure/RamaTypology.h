// Ramachandran basin typology: rectangular (phi, psi) regions with integer
// codes, read from "RamaTypology.par"; the first basin holding a point wins.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// A box in the (phi, psi) plane, degrees. The file gives centres; the box
// keeps its lower corner.
struct PhiPsiBox {
    double Corner[2] = {0.0, 0.0};  // (phi, psi) of the lower corner
    double Length[2] = {0.0, 0.0};  // extent along phi and psi

    // Reads one bounding-box section up to its "End section" line. Always 0.
    int LoadFromStream(std::istream& in);
};

struct RamaBasin {
    int Code = 0;
    std::string Name;
    PhiPsiBox BoundBox;

    // Reads one basin section up to its "End section" line. Always 0.
    int LoadFromStream(std::istream& in);
};

class RamaTypology {
public:
    std::string Name;  // never set by the reader
    std::vector<RamaBasin> BasinsList;  // in file order

    // Announces the file on standard error and reads every typology section
    // of it. Always 0; a file that cannot be opened leaves the table empty
    // (every angle pair then gets code 3) and says so. So does a file that is
    // not a whole typology (no typology section or basin, a section the file
    // ends inside, a basin without its Code or a box without its four keys,
    // text where a number belongs), in one line naming the file and the fault.
    int LoadFromFile(const std::string& FileName);
    // Reads the typology section that follows a "Start typology section"
    // line, to the end of the stream. Always 0.
    int LoadFromStream(std::istream& in);

    // Code of the first basin whose box holds (phi, psi), angles in degrees
    // reduced by whole turns toward each box's corner; 3 when none does.
    int PhiPsiToRBasin(double phi, double psi) const;
};
