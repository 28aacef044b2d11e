// Readers of the per-protein input files: sequence (".seq"), secondary
// structure (".newss"), confidence (".horiz", PSIPRED's "Conf: " lines),
// profile (".psp") and the fragment library. Each takes a stream and the
// source name used in its messages.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

// Residue-number column of a decoy: four digits.
const int kMaxProteinResidues = 9999;

// Lines that are not empty after trimming and do not begin with '>' or '#',
// joined. The raw text of a sequence or secondary-structure file.
std::string readSequenceLines(std::istream& in);

// The amino-acid sequence of a ".seq" file, upper-cased. B, J, O, U, X and Z
// are kept with one warning on log (they name no amino acid); any other
// character ends the run with a line naming the file and line.
std::string readProteinSequence(std::istream& in, const std::string& source, std::ostream& log);

// Confidence digits of every line that begins with "Conf: " (after trimming),
// in order; a character that is not a digit counts 0.
std::vector<int> readConfidences(std::istream& in);

// The same for a protein of `residues` residues: a file that holds fewer
// values than that ends the run (FatalError naming the file), as a missing
// one does; the values it lacks would otherwise read as confidence 0.
std::vector<int> readConfidences(std::istream& in, const std::string& source, std::size_t residues);

// The 80 characters from column 71 of every line of at least 150 characters
// after the three header lines of a ".psp" file.
std::vector<std::string> readProfileBlocks(std::istream& in);
// The same for a protein of `residues` residues: a file that holds fewer or
// more blocks than that gives none, as a missing one, with one line on log
// naming the file (and the first surplus line); the run goes on without the
// profile.
std::vector<std::string> readProfileBlocks(std::istream& in, const std::string& source, std::size_t residues,
                                           std::ostream& log);

// libLen fragments of fragLen (x, y, z) records after a 20-line header;
// separator lines (first character '*' or fourth character '-') are skipped.
// A record line without three numbers ends the run (file and line named), and
// so does a file that ends before the last record (the file named).
std::vector<std::vector<std::array<double, 3>>> readFragmentLibrary(std::istream& in, const std::string& source,
                                                                    int libLen, int fragLen);
