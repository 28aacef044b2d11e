#include "structure/PdbModelReader.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <BALL/COMMON/exception.h>
#include <BALL/FORMAT/PDBFile.h>
#include <BALL/KERNEL/protein.h>
#include <BALL/KERNEL/residue.h>
#include <BALL/STRUCTURE/geometricProperties.h>

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/StringUtil.h"
#include "structure/CalphaPositions.h"
#include "structure/ThetaTauBuilder.h"

namespace {

// What BALL's record parser cannot be given, or "" when nothing: it reads
// fields as C strings and crashes on a NUL byte inside a record (no PDB text
// holds one), and it crashes on an ATOM or HETATM record that ends before the
// chain identifier (column 22), which leaves the atom without a chain. Such
// a record places no atom anyway: it has no residue number or coordinates.
// It also crashes on a HETATM with an alternate location (column 17) other
// than blank or A before any atom record of the first location (blank or A).
std::string unreadableByBall(std::istream& in) {
    std::string line;
    bool firstLocationSeen = false;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (line.find('\0') != std::string::npos) return "a NUL byte in the file; not a PDB text file";
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool hetero = line.compare(0, 6, "HETATM") == 0;
        const bool coordinates = hetero || line.compare(0, 6, "ATOM  ") == 0;
        if (!coordinates) continue;
        const std::string where = "line " + std::to_string(lineNo) + ": the " + line.substr(0, line.find(' ')) + " record";
        if (line.size() < 22)
            return where + " of " + std::to_string(line.size()) + " columns ends before its chain identifier (column 22)";
        const bool firstLocation = line[16] == ' ' || line[16] == 'A';
        if (hetero && !firstLocationSeen && !firstLocation)
            return where + " has the alternate location '" + line.substr(16, 1) +
                   "' (column 17) before any atom of the first location (blank or A)";
        firstLocationSeen = firstLocationSeen || firstLocation;
    }
    return "";
}

// The protein of a PDB file, or null when the file cannot be found (or is a
// folder or a device, which BALL would read as an empty or endless file).
// Any other BALL failure while reading ends the run naming the file.
std::unique_ptr<BALL::Protein> readProtein(const std::string& pdb_file) {
    {
        std::ifstream in = openInputFile(pdb_file);
        if (!in) return nullptr;
        const std::string unreadable = unreadableByBall(in);
        if (!unreadable.empty()) throw FatalError(pdb_file + ": " + unreadable);
    }
    auto protein = std::make_unique<BALL::Protein>();
    try {
        BALL::PDBFile file(pdb_file, std::ios::in);
        file >> *protein;
        file.close();
    } catch (const BALL::Exception::FileNotFound&) {
        return nullptr;
    } catch (const BALL::Exception::GeneralException& e) {
        throw FatalError(pdb_file + ": BALL " + e.getName() + ": " + e.getMessage());
    }
    return protein;
}

std::string residueName(const BALL::Residue& residue) {
    std::string name = residue.getFullName(BALL::Residue::NO_VARIANT_EXTENSIONS);
    trim(name);
    return name;
}

bool isBackboneName(const std::string& name) {
    return name == "N" || name == "O" || name == "CA" || name == "CB" || name == "C" ||
           name == "NH" || name == "HN";
}

void addPlaceholder(RESIDUE& residue, const char* name) {
    if (residue.getAtomIndex(name) >= 0) return;
    ATOM atom;
    atom.name = name;
    residue.addAtom(atom);
}

// (theta, tau) per Cα: 2π placeholders where undefined (the ends, and angles
// BALL cannot form because Cα coincide or line up), then folded through the
// unit vector so that placeholders read 0 and defined angles keep their value.
std::vector<BALL::TVector2<float>> calphaAngles(const std::vector<const BALL::Atom*>& ca) {
    const int n = static_cast<int>(ca.size());
    const float twoPi = static_cast<float>(2.0 * 3.141592653589793);
    std::vector<BALL::TVector2<float>> angles(n);
    for (int i = 0; i < n; ++i) {
        float theta = twoPi;
        float tau = twoPi;
        if (i > 0 && i < n - 1) {
            try {
                theta = BALL::calculateBondAngle(*ca[i - 1], *ca[i], *ca[i + 1]).toRadian();
            } catch (const BALL::Exception::GeneralException&) {
            }
        }
        if (i > 1 && i < n - 1) {
            try {
                tau = BALL::calculateTorsionAngle(*ca[i - 2], *ca[i - 1], *ca[i], *ca[i + 1])
                          .toRadian();
            } catch (const BALL::Exception::GeneralException&) {
            }
        }
        BALL::TVector3<float> u;
        thetaTau2XYZ(BALL::TVector2<float>(theta, tau), u);
        angles[i] = BALL::TVector2<float>(std::acos(u.x), std::atan2(u.z, u.y));
    }
    return angles;
}

}  // namespace

int GetConformation(const std::string& pdb_file, std::vector<RESIDUE>& g_backbone,
                    std::vector<BALL::TVector2<float>>& g_angle, std::ostream& log) {
    g_backbone.clear();
    std::unique_ptr<BALL::Protein> protein = readProtein(pdb_file);
    if (!protein) {
        log << "Can not find protein file " << pdb_file << std::endl;
        return -1;
    }
    const int residueCount = static_cast<int>(protein->countResidues());
    log << "protein " << pdb_file << " read with " << protein->countChains() << " chains; "
        << residueCount << " residues; " << protein->countPDBAtoms() << " atoms\n";

    std::vector<const BALL::Atom*> calphas;
    int i = 0;
    for (BALL::ResidueConstIterator r = protein->beginResidue(); +r; ++r) {
        const std::string name = residueName(*r);
        if (name.size() < 3) break;
        RESIDUE residue;
        residue.name = name;
        residue.seq = i;
        for (BALL::AtomConstIterator a = r->beginAtom(); +a; ++a) {
            const BALL::TVector3<float>& p = a->getPosition();
            ATOM atom;
            atom.name = a->getName();
            atom.x = p.x;
            atom.y = p.y;
            atom.z = p.z;
            if (i == residueCount - 1) {
                // The coordinates of the file's last residue; no closing parenthesis.
                log << i << ":" << atom.name << "(" << p.x << "," << p.y << "," << p.z << std::endl;
            }
            if (isBackboneName(atom.name)) residue.addAtom(atom);
        }
        ++i;
        const BALL::Atom* ca = firstCalpha(*r);
        if (!ca) break;
        calphas.push_back(ca);
        if (name != "GLY") addPlaceholder(residue, "CB");
        addPlaceholder(residue, "C");
        addPlaceholder(residue, "O");
        addPlaceholder(residue, "N");
        g_backbone.push_back(residue);
    }

    g_angle = calphaAngles(calphas);
    log << "getConformation done." << std::endl;
    return 1;
}

int GetConformation(const std::string& pdb_file, std::vector<RESIDUE>& g_backbone,
                    std::vector<BALL::TVector2<float>>& g_angle) {
    return GetConformation(pdb_file, g_backbone, g_angle, std::cerr);
}

int readNativeConformation(const std::string& pdb_file,
                           std::vector<BALL::TVector3<float>>& mStructureNative,
                           int& mNativeStart, std::ostream& log) {
    mStructureNative.clear();
    // The native structure is optional: a file BALL cannot be given is
    // reported like one that cannot be found.
    {
        std::ifstream in = openInputFile(pdb_file);
        const std::string unreadable = in ? unreadableByBall(in) : std::string();
        if (!unreadable.empty()) {
            log << pdb_file << ": " << unreadable << std::endl;
            return -1;
        }
    }
    std::unique_ptr<BALL::Protein> protein = readProtein(pdb_file);
    if (!protein) {
        log << "Can not find protein file " << pdb_file << std::endl;
        return -1;
    }
    log << "protein data read with " << protein->countChains() << " chains; "
        << protein->countResidues() << " residues.\n";

    BALL::ResidueConstIterator first = protein->beginResidue();
    if (+first) {
        // Residue number k stands for sequence position k - 1.
        mNativeStart = static_cast<int>(std::strtol(first->getID().c_str(), nullptr, 10));
        log << "###startID=" << mNativeStart;
    } else {
        log << pdb_file << ": no residues, native start left at " << mNativeStart << std::endl;
    }

    for (BALL::ResidueConstIterator r = protein->beginResidue(); +r; ++r) {
        if (residueName(*r).size() < 3) break;
        if (const BALL::Atom* ca = firstCalpha(*r)) mStructureNative.push_back(ca->getPosition());
    }
    log << "getConformation done." << std::endl;
    return 1;
}

int readNativeConformation(const std::string& pdb_file,
                           std::vector<BALL::TVector3<float>>& mStructureNative,
                           int& mNativeStart) {
    return readNativeConformation(pdb_file, mStructureNative, mNativeStart, std::cerr);
}
