#include "structure/PdbModelReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include <BALL/COMMON/exception.h>
#include <BALL/FORMAT/PDBFile.h>
#include <BALL/KERNEL/protein.h>
#include <BALL/KERNEL/residue.h>
#include <BALL/STRUCTURE/geometricProperties.h>

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/PrintableText.h"
#include "common/StringUtil.h"
#include "common/TextInput.h"
#include "structure/CalphaPositions.h"
#include "structure/ThetaTauBuilder.h"

namespace {

// The 80 columns of a PDB record: BALL reads no field beyond them.
constexpr std::size_t kRecordColumns = 80;

// A PDB file as BALL's reader is handed it, or why it cannot be.
struct BallInput {
    bool found = false;
    std::string text;
    std::string refusal;  // "" when BALL can be given text
    // The line of an ATOM or HETATM record that ends the file without a line
    // end and whose coordinates (columns 31-54) are not three numbers: the
    // file is cut short inside it (0 when not).
    int cutRecordLine = 0;
};

// Columns 31-38, 39-46 and 47-54 of an atom record each hold a number
// (blanks around it allowed).
bool holdsCoordinates(const std::string& record) {
    if (record.size() < 54) return false;
    for (std::size_t column = 30; column < 54; column += 8) {
        std::string field = record.substr(column, 8);
        trim(field);
        double value = 0.0;
        if (!parseDouble(field, value)) return false;
    }
    return true;
}

// BALL's reader takes lines of at most 254 characters (a 256-byte buffer with
// newline and terminator) and stops at a longer one without a word, as if the
// file ended there: a decoy's "REMARK   3 SAMPLED LABELS" line is longer. So
// BALL gets every line cut to the columns of a record, carriage return
// removed; the lines keep their numbers.
// Refused, as they crash BALL's record parser: a NUL byte (no PDB text holds
// one); an ATOM or HETATM record that ends before the chain identifier
// (column 22), which leaves the atom without a chain (such a record places no
// atom anyway: it has no residue number or coordinates); a HETATM with an
// alternate location (column 17) other than blank or A before any atom
// record of the first location (blank or A).
BallInput ballInput(const std::string& path) {
    BallInput input;
    // A NUL byte is refused below, as the other faults BALL cannot take.
    std::ifstream in = openInputFile(path, kLongestInputLine, NulBytes::LeftToReader);
    if (!in) return input;  // missing, a directory or a device alike
    input.found = true;
    std::string line;
    bool firstLocationSeen = false;
    for (int lineNo = 1; readLine(in, line); ++lineNo) {
        if (line.find('\0') != std::string::npos) {
            input.refusal = "a NUL byte in the file; not a PDB text file";
            return input;
        }
        const bool hetero = line.compare(0, 6, "HETATM") == 0;
        if (hetero || line.compare(0, 6, "ATOM  ") == 0) {
            auto where = [&] { return "line " + std::to_string(lineNo) + ": the " + line.substr(0, line.find(' ')) + " record"; };
            if (line.size() < 22) {
                input.refusal = where() + " of " + std::to_string(line.size()) +
                                " columns ends before its chain identifier (column 22)";
                return input;
            }
            const bool firstLocation = line[16] == ' ' || line[16] == 'A';
            if (hetero && !firstLocationSeen && !firstLocation) {
                input.refusal = where() + " has the alternate location '" + line.substr(16, 1) +
                                "' (column 17) before any atom of the first location (blank or A)";
                return input;
            }
            firstLocationSeen = firstLocationSeen || firstLocation;
        }
        input.text.append(line, 0, kRecordColumns);
        input.text += '\n';
        // getline reaching the end of the file marks a last line without a
        // line end: a hand-edited file, or one cut inside its last record.
        if (in.eof() && (hetero || line.compare(0, 6, "ATOM  ") == 0) && !holdsCoordinates(line))
            input.cutRecordLine = lineNo;
    }
    if (in.bad()) input.refusal = "cannot be read";
    return input;
}

// An anonymous file in memory that BALL, which opens files by name only, can
// open while it lives; nothing is left behind however the run ends.
class MemoryFile {
public:
    MemoryFile(const std::string& text, const std::string& source) : mFd(memfd_create("tessarin-pdb", MFD_CLOEXEC)) {
        std::size_t written = 0;
        while (mFd >= 0 && written < text.size()) {
            const ssize_t n = write(mFd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        if (mFd >= 0 && written == text.size()) return;
        const std::string reason = std::strerror(errno);
        if (mFd >= 0) close(mFd);
        throw FatalError(source + ": cannot copy the file into memory for the PDB reader (" + reason + ")");
    }
    ~MemoryFile() { close(mFd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(mFd); }

private:
    int mFd;
};

// The protein of text that ballInput gave for pdb_file. A BALL failure while
// reading ends the run naming the file.
std::unique_ptr<BALL::Protein> readProtein(const std::string& pdb_file, const std::string& text) {
    const MemoryFile copy(text, pdb_file);
    auto protein = std::make_unique<BALL::Protein>();
    try {
        BALL::PDBFile file(copy.path(), std::ios::in);
        file >> *protein;
        file.close();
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
    const BallInput input = ballInput(pdb_file);
    if (!input.found) {
        log << "Can not find protein file " << pdb_file << std::endl;
        return -1;
    }
    if (!input.refusal.empty()) throw FatalError(pdb_file + ": " + input.refusal);
    const std::unique_ptr<BALL::Protein> protein = readProtein(pdb_file, input.text);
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
    const BallInput input = ballInput(pdb_file);
    if (!input.found) {
        log << "Can not find protein file " << pdb_file << std::endl;
        return -1;
    }
    // The native structure is optional: a file BALL cannot be given, or
    // cannot read, or that is cut inside its last atom record (it would give
    // part of the trace) is reported like one that cannot be found. A file
    // cut between two records cannot be told from a shorter structure.
    if (!input.refusal.empty()) {
        log << pdb_file << ": " << input.refusal << std::endl;
        return -1;
    }
    if (input.cutRecordLine) {
        log << pdb_file << ": line " << input.cutRecordLine
            << ": the file ends inside an atom record (no line end after it); it is cut short" << std::endl;
        return -1;
    }
    std::unique_ptr<BALL::Protein> protein;
    try {
        protein = readProtein(pdb_file, input.text);
    } catch (const FatalError& e) {
        log << printableText(e.what()) << std::endl;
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
