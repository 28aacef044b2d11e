// Helpers of the DOPE tests: table records written from value lists,
// scratch folders, and residues built atom by atom.
#pragma once

#include "common/Residue.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dopetest {

// One table record: four names, then the values of bins 0..n-1 from value(b).
template <class Value>
std::string record(const std::string& r1, const std::string& a1, const std::string& r2, const std::string& a2,
                   Value value, int nBins = 30) {
    std::ostringstream out;
    out.precision(17);
    out << r1 << " " << a1 << " " << r2 << " " << a2;
    for (int b = 0; b < nBins; ++b) out << " " << value(b);
    out << "\n";
    return out.str();
}

// A record whose every bin holds v.
inline std::string flat(const std::string& r1, const std::string& a1, const std::string& r2, const std::string& a2,
                        double v, int nBins = 30) {
    return record(r1, a1, r2, a2, [v](int) { return v; }, nBins);
}

// The text with CRLF line ends.
inline std::string crlfOf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A scratch folder removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/tessarin-dope-XXXXXX";
        mPath = mkdtemp(pattern);
    }
    ~ScratchDir() { (void)std::system(("rm -rf '" + mPath + "'").c_str()); }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = mPath + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

struct AtomSpec {
    const char* name;
    double x, y, z;
};

inline RESIDUE residue(const std::string& name, int seq, std::vector<AtomSpec> atoms, double phi = 0.0,
                       double psi = 0.0) {
    RESIDUE r;
    r.name = name;
    r.seq = seq;
    r.phi = phi;
    r.psi = psi;
    for (const AtomSpec& a : atoms) r.addAtom(makeAtom(a.name, a.x, a.y, a.z));
    return r;
}

}  // namespace dopetest
