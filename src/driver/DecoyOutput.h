// Decoy output: the residue-name table, the decoy number and file name, the
// fixed-column records of a theta/tau decoy, and a decoy file that appears
// complete or not at all and never replaces an existing one.
#pragma once

#include "common/Residue.h"

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

class ScoringFunction;

// Three-letter names of the one-letter codes A..Z (index letter - 'A');
// B, J, O, U, X and Z hold "XXX".
extern const char* const AA3Coding[26];

// The residue name of a sequence letter, upper-cased first; "XXX" for any
// character that is not a letter.
const char* residueName3(char letter);

// id = p·p + r·r modulo 2^32, p the process id, r the drawn value.
std::uint32_t decoyNumber(std::uint32_t pid, std::uint32_t drawn);
// A new decoy number: four bytes of "/dev/urandom" (previous when the device
// cannot be read) combined with the process id.
std::uint32_t drawDecoyNumber(std::uint32_t previous);
// outdir + "/" + protein + id + ".pdb"
std::string decoyFileName(const std::string& outdir, const std::string& proteinName, std::uint32_t id);

// A value the fixed PDB columns cannot hold.
class PdbFieldOverflow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One ATOM record and its line end. Throws PdbFieldOverflow for a value that
// does not fit its columns (never writes a shifted line).
void writeDecoyAtomRecord(std::ostream& out, int res_seq, const std::string& residue, int atm_seq,
                          const std::string& atom, double x, double y, double z);

// "REMARK   2 Energy =" and, with a main term, its br, rg and ru.
void writeEnergyRemarks(std::ostream& out, double energy, const ScoringFunction* mainTerm);
// "REMARK   3 SAMPLED LABELS : " and every label followed by a blank.
void writeLabelRemark(std::ostream& out, const std::vector<std::string>& labels);
// N, CA, C, O, CB of every residue (CA always, the others when present),
// serials from 1, residue numbers from 1, names from the sequence letters.
void writeBackboneAtoms(std::ostream& out, const std::string& sequence, const std::vector<RESIDUE>& residues);

// A temporary file beside the decoy; publish() gives it the decoy's name
// without replacing an existing file. Removed unless published.
class DecoyFile {
public:
    // Creates the temporary file in the folder of intendedPath; a file that
    // cannot be created ends the run naming intendedPath.
    explicit DecoyFile(const std::string& intendedPath);
    ~DecoyFile();
    DecoyFile(const DecoyFile&) = delete;
    DecoyFile& operator=(const DecoyFile&) = delete;

    const std::string& temporaryPath() const { return mTemporary; }
    // Writes the whole decoy text into the temporary file; a write failure
    // ends the run naming intendedPath and the system's reason.
    void write(const std::string& text) const;
    // For a writer that writes the temporary file itself: whether what it
    // wrote reached the file (its stream's state after closing); a failure
    // ends the run naming intendedPath, with the reason errno holds, if any.
    void checkWritten(bool streamGood) const;
    // Links the finished file under path; false when path already exists.
    bool publish(const std::string& path);

private:
    std::string mIntended;
    std::string mTemporary;
    bool mPublished = false;
};

// Publishes file under a decoy name drawn afresh until one is free; returns
// the name and leaves its number in seed.
std::string publishDecoy(DecoyFile& file, const std::string& outdir, const std::string& proteinName,
                         std::string firstName, int& seed);
