#include "driver/DecoyOutput.h"

#include "common/FatalError.h"
#include "common/InterruptCleanup.h"
#include "common/OutputFile.h"
#include "common/RandomDevice.h"
#include "scoring/ScoringFunction.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <unistd.h>

const char* const AA3Coding[26] = {
    "ALA", "XXX", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "XXX", "LYS", "LEU", "MET",
    "ASN", "XXX", "PRO", "GLN", "ARG", "SER", "THR", "XXX", "VAL", "TRP", "XXX", "TYR", "XXX",
};

const char* residueName3(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z') return "XXX";
    return AA3Coding[upper - 'A'];
}

std::uint32_t decoyNumber(std::uint32_t pid, std::uint32_t drawn) {
    // Unsigned arithmetic wraps modulo 2^32, as the number is defined.
    return pid * pid + drawn * drawn;
}

std::uint32_t drawDecoyNumber(std::uint32_t previous) {
    return decoyNumber(static_cast<std::uint32_t>(getpid()), randomDeviceWord(previous));
}

std::string decoyFileName(const std::string& outdir, const std::string& proteinName, std::uint32_t id) {
    return outdir + "/" + proteinName + std::to_string(id) + ".pdb";
}

namespace {

// printf-formats one value into exactly `width` characters or refuses it.
std::string fixedField(const char* format, int width, double value, const char* what) {
    char buffer[64];
    const int n = std::isfinite(value) ? std::snprintf(buffer, sizeof buffer, format, value) : -1;
    if (n != width) {
        std::ostringstream msg;
        msg << what << " = " << value << " does not fit its " << width << " PDB columns";
        throw PdbFieldOverflow(msg.str());
    }
    return buffer;
}

std::string intField(int value, int width, const char* what) {
    const std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) > width)
        throw PdbFieldOverflow(std::string(what) + " " + text + " does not fit its " + std::to_string(width) +
                               " PDB columns");
    return std::string(width - text.size(), ' ') + text;
}

std::string textField(const std::string& value, std::size_t width, const char* what) {
    if (value.size() > width)
        throw PdbFieldOverflow(std::string(what) + " \"" + value + "\" does not fit its " +
                               std::to_string(width) + " PDB columns");
    return std::string(width - value.size(), ' ') + value;
}

}  // namespace

void writeDecoyAtomRecord(std::ostream& out, int res_seq, const std::string& residue, int atm_seq,
                          const std::string& atom, double x, double y, double z) {
    // Columns (1-based):  1-6 "ATOM  "   7-11 serial (5d)   12-15 atom name, right-aligned (4s)
    //                     16-17 blanks   18-20 residue name (3s)   21-22 blanks
    //                     23-26 residue number (4d)   27-30 blanks
    //                     31-38 x (8.3f)   39-46 y (8.3f)   47-54 z (8.3f)
    //                     55-60 occupancy 1.00 (6.2f)   61-66 temperature factor 0.00 (6.2f)
    // No chain identifier and no element column: the line ends after column 66.
    std::string line = "ATOM  ";
    line += intField(atm_seq, 5, "atom serial");
    line += textField(atom, 4, "atom name");
    line += "  ";
    line += textField(residue, 3, "residue name");
    line += "  ";
    line += intField(res_seq, 4, "residue number");
    line += "    ";
    line += fixedField("%8.3f", 8, x, "x");
    line += fixedField("%8.3f", 8, y, "y");
    line += fixedField("%8.3f", 8, z, "z");
    line += "  1.00  0.00\n";
    out << line;
}

void writeEnergyRemarks(std::ostream& out, double energy, const ScoringFunction* mainTerm) {
    // The stream's default floating format: general, 6 significant digits.
    std::ostringstream text;
    text << "REMARK   2 Energy =" << std::setw(12) << energy << '\n';
    if (mainTerm)
        text << "REMARK   2 br=" << mainTerm->br << "; rg=" << mainTerm->rg << "; ru=" << mainTerm->ru << '\n';
    out << text.str();
}

void writeLabelRemark(std::ostream& out, const std::vector<std::string>& labels) {
    out << "REMARK   3 SAMPLED LABELS : ";
    for (const std::string& label : labels) out << label << ' ';
    out << '\n';
}

void writeBackboneAtoms(std::ostream& out, const std::string& sequence, const std::vector<RESIDUE>& residues) {
    static const char* const kNames[5] = {"N", "CA", "C", "O", "CB"};
    static const char* const kRecordNames[5] = {"N ", "CA", "C ", "O ", "CB"};
    int serial = 1;
    for (std::size_t i = 0; i < residues.size(); ++i) {
        const char* residue = residueName3(i < sequence.size() ? sequence[i] : 'X');
        for (int k = 0; k < 5; ++k) {
            const ATOM* atom = residues[i].findAtom(kNames[k]);
            const bool isCA = k == 1;
            // CA is written even when the residue lacks it (at the origin).
            if (!isCA && !(atom && atom->present())) continue;
            const double x = atom ? atom->x : 0.0, y = atom ? atom->y : 0.0, z = atom ? atom->z : 0.0;
            writeDecoyAtomRecord(out, static_cast<int>(i) + 1, residue, serial, kRecordNames[k], x, y, z);
            ++serial;
        }
    }
}

DecoyFile::DecoyFile(const std::string& intendedPath) : mIntended(intendedPath) {
    // A signal between creating the file and registering it would leave it behind.
    const InterruptsHeld held;
    mTemporary = createFileBeside(intendedPath, ".tessarin-decoy-");
    if (mTemporary.empty())
        throw FatalError(intendedPath + ": cannot create the decoy file (" + std::strerror(errno) + ")");
    registerTemporaryFile(mTemporary.c_str());
}

DecoyFile::~DecoyFile() {
    // Removed before it is forgotten: a signal in between removes it once more, harmlessly.
    if (!mPublished && !mTemporary.empty()) {
        unlink(mTemporary.c_str());
        forgetTemporaryFile(mTemporary.c_str());
    }
}

void DecoyFile::write(const std::string& text) const {
    // The system's calls keep the reason of a failure, which a stream forgets.
    const int fd = open(mTemporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    for (std::size_t done = 0; error == 0 && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n >= 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            error = errno;
    }
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw FatalError(mIntended + ": cannot write the decoy file (" + std::strerror(error) + ")");
}

void DecoyFile::checkWritten(bool streamGood) const {
    if (streamGood) return;
    const int error = errno;
    throw FatalError(mIntended + ": cannot write the decoy file" +
                     (error != 0 ? " (" + std::string(std::strerror(error)) + ")" : std::string()));
}

bool DecoyFile::publish(const std::string& path) {
    // link() fails rather than replace an existing file, and the decoy
    // appears only once it is complete.
    if (link(mTemporary.c_str(), path.c_str()) == 0) {
        unlink(mTemporary.c_str());
        forgetTemporaryFile(mTemporary.c_str());
        mPublished = true;
        return true;
    }
    if (errno == EEXIST) return false;
    // File systems without hard links: an atomic rename that refuses to replace.
    if (renameat2(AT_FDCWD, mTemporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        forgetTemporaryFile(mTemporary.c_str());
        mPublished = true;
        return true;
    }
    if (errno == EEXIST) return false;
    throw FatalError(path + ": cannot create the decoy file (" + std::strerror(errno) + ")");
}

std::string publishDecoy(DecoyFile& file, const std::string& outdir, const std::string& proteinName,
                         std::string name, int& seed) {
    // Without a readable random device the numbers follow from the previous
    // one and may cycle; a generous cap keeps a full folder from hanging the run.
    const int kMaxDraws = 10000;
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        if (file.publish(name)) return name;
        seed = static_cast<int>(drawDecoyNumber(static_cast<std::uint32_t>(seed)));
        name = decoyFileName(outdir, proteinName, static_cast<std::uint32_t>(seed));
    }
    throw FatalError(outdir + ": no unused decoy name found for " + proteinName + " after " +
                     std::to_string(kMaxDraws) + " draws");
}
