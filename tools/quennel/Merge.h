// The pretag merge: for each protein of a list, one row of numbers per
// residue from its profile, secondary structure, HMM Neff and residue
// properties, written as a numeric pretag file (which the gated CNF sampler
// reads) or, with the residues' native labels, into a labelled training file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct MergeSettings {
    std::string dataDir;       // ends with "/" (or is empty); every per-protein file lies under it
    int ssMode = 0;            // 0 none, 1 PSIPRED's three probabilities, 2 the eight-state line
    bool scoreMatrix = false;  // profile columns from the 20 substitution scores (/ 8), not the percentages
    int labelColumn = -1;      // below 0: pretag mode; else labelled mode, label token 13 + labelColumn
    bool properties = false;   // append the residue's line of the property matrix
    bool addNeff = false;      // add the HMM's Neff value

    bool labelled() const { return labelColumn >= 0; }
};

// The residue property matrix, read from the working directory.
extern const char* const kPropertyMatrixFile;

// The eight-state prediction of a protein: a 5-character name (code and
// chain) has its chain letter in lower case in the file name.
std::string q8Path(const std::string& dataDir, const std::string& protein);

// What one profile row's output row is made of, for the protein being merged.
struct RowSources {
    std::string protein;
    const MergeSettings* settings;
    const std::vector<std::string>* ssLines;     // per profile row (SS modes 1, 2)
    const std::vector<std::string>* neff;        // per profile row (with addNeff)
    const std::vector<std::string>* properties;  // per residue letter of "ARNDCQEGHILKMFPSTWYV"
};

// The output row of profile row j ("\n" included): SS fields, Neff, the 20
// profile values " %.3f", the property fields. False, with one line on err,
// when the row cannot be built.
bool buildRow(const std::string& profileRow, int j, const RowSources& sources, std::string& row, std::ostream& err);

// Merges the list entries start .. end - 1 (empty names are passed over).
// Pretag mode writes dataDir + "Quennel/" + name + ".pretag" per protein;
// labelled mode writes to training, after its header line. A protein whose
// inputs do not fit is dropped with one line on err and leaves no pretag
// file; so is, in pretag mode, a name too long for its pretag file's name.
// An output file that cannot be created is fatal. Returns the number of
// proteins written.
int Merge(const std::vector<std::string>& list, std::ostream* training, int start, int end,
          const MergeSettings& settings, std::ostream& out, std::ostream& err);
