// Readers of the per-protein files that quennel merges, each the output of an
// outside tool: the torsion label file (.tor), the PSI-BLAST ASCII profile
// (.psp), the PSIPRED prediction (.ss2) or eight-state prediction, the
// HHpred HMM (.hhm, for its Neff column) and the residue property matrix.
// Each reader takes a stream and the file's name, appends what it keeps and
// writes its problem lines to err. A NUL byte, which no text file holds, is
// damage: the reader names the file and line and fails.
#pragma once

#include "common/InputFile.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

// The label of a torsion label line: "d0" and "-1" become "100"; a label
// whose first character is not a decimal digit loses it ("f12" -> "12").
std::string torsionLabel(const std::string& token);

// The largest label column a torsion line can hold: a line of at most
// kLongestInputLine characters holds no token past (kLongestInputLine + 1) / 2 - 1,
// and the label is token 13 + labelColumn.
constexpr int kLargestLabelColumn = static_cast<int>((kLongestInputLine + 1) / 2 - 1 - 13);

// "Can't open file: <path> (<reason>)" for a path that openInputFile did not
// open: the system's reason, or "a directory" or "a special file".
std::string cantOpenMessage(const std::string& path);

// Labels of a torsion label file: token 13 + labelColumn of every line that
// is neither empty nor a comment. False, with one line on err, on a line of
// 2 to 4 tokens, a line without the label column, or no label at all; a line
// of one token gets "Bad TRN file: <path>.trn" and a line naming the file
// read and its line.
bool ReadTRNFile(std::istream& in, const std::string& path, std::vector<std::string>& labels, int labelColumn,
                 std::ostream& err);

// Profile rows: the lines of 100 characters or more after the 3 header lines.
bool readPSPFile(std::istream& in, const std::string& path, std::vector<std::string>& rows, std::ostream& err);

// Secondary-structure lines longer than 9 characters; ssMode 1 (PSIPRED)
// skips the 2 header lines first, the eight-state file has none.
bool readSSFile(std::istream& in, const std::string& path, std::vector<std::string>& lines, int ssMode,
                std::ostream& err);

// Neff of every match state, in thousandths in the file, written "%5f".
// False, with one line on err, when a Neff field is not a number.
bool readHHM_neff(std::istream& in, const std::string& path, std::vector<std::string>& values, std::ostream& err);

// Property matrix lines: every line of 100 characters or more.
bool readChemical(std::istream& in, const std::string& path, std::vector<std::string>& lines, std::ostream& err);

// "%<format>" of one number, however long the result.
std::string formatNumber(const char* format, double value);
