// RealValueTaggedData: the pretag reader of the CRF path. Reads the feature
// templates with column kinds (symbolic or numeric), column ranges and
// predicate values, reads a protein's pretag file in the tagged layout (one
// row of columns per residue: amino acid, secondary structure, features,
// native label) and turns each sequence into feature lines for the CNF
// core's reader of unlabelled data.
#pragma once

#include "sampler/TaggedData.h"

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// One parsed template; a cell may name a range of columns.
class FEATURE_RV {
public:
    std::string id;
    std::vector<std::pair<int, std::pair<int, int>>> coordinates;  // (row offset, (first, last column))
    // Every choice of one column per cell, first cell slowest.
    std::vector<COORDINATES> coord_vector;

    // Fills coord_vector from cell nCoord on, extending the partial
    // combination pCoords (none at the start).
    void expand_coord(int nCoord = 0, const COORDINATES* pCoords = nullptr);
};

class RealValueTaggedData {
public:
    std::vector<FEATURE_RV> m_featureTemplates;  // file order
    std::vector<int> m_defColumns;               // per column: 1 numeric, 0 symbolic
    // Per sequence of the last pretag file read: (amino acids, secondary structure).
    std::vector<std::pair<std::string, std::string>> m_AASSs;
    // Last token of every data row of the last pretag file, "" after each sequence.
    std::vector<std::string> m_arrNativeLabels;

    RealValueTaggedData();

    // As TaggedData::gen_template, but lines beginning with "C" count too
    // (column definitions, and templates of that letter).
    void gen_template(const std::string& path);
    void gen_template(std::istream& in, const std::string& source);
    // ColumnDef:(2-4,numeric):(7,symbol) sets column kinds; any other word
    // with at least one ":" is a template whose cells are (offset, column)
    // or (offset, first-last).
    void ParseFeatureTemplates(const std::vector<std::string>& words, const std::string& source = "templates");

    // The predicate texts of one template at pos, joined by blanks: symbolic
    // cells append ":<text>" and the value "+1.0"; numeric cells add up to
    // the value "+%.3f", and a sum not above 1e-10 drops that text.
    std::string GenerateFeatureFromOneTemplate(const FEATURE_RV& templ, const SequenceRows& seq, int pos) const;
    void GenerateFeatureFromTemplates(const std::vector<FEATURE_RV>& templates, const SequenceRows& seq, int pos,
                                      std::vector<std::string>& out) const;
    // Lines of positions start, start + interval, ... (a feature window
    // still sees every row); with bAddLabel the row's last column ends a line.
    void GenerateFeatures(const std::vector<FEATURE_RV>& templates, const SequenceRows& seq,
                          std::vector<std::string>& lines, int bAddLabel, int interval, int start) const;
    void GenerateFeatures(const std::vector<FEATURE_RV>& templates, const SequenceRows& seq, std::ostream& out,
                          int bAddLabel) const;

    // Reads a tagged pretag file: the lines of each sequence and an empty
    // line after it; records the sequences' strings and native labels. A
    // file that cannot be opened ends the run (status -1). Returns 0.
    int GenTagged_rv(const std::string& path, std::vector<std::string>& lines, int bAddLabel, int interval,
                     int start);
    int GenTagged_rv(std::istream& in, std::vector<std::string>& lines, int bAddLabel, int interval, int start);

    // 0 when aa and ss equal the recorded strings of sequence idx; -1 when a
    // length differs; -2 without such a sequence; else the first differing
    // position counted from 1. Echoes the four strings to standard error.
    int compareAASS(const std::string& aa, const std::string& ss, int idx) const;
    // Residues of recorded sequence idx; 0 without such a sequence.
    int recordedLength(int idx) const;

    // The two-column rows of aa and ss: their lines (no labels) and an empty
    // string; records the pair of strings. Always 0.
    int GenTagged(const std::string& aa, const std::string& ss, std::vector<std::string>& out);
    // The file form of those rows (label column: the secondary-structure
    // letter) and one newline; -1 when the file cannot be written.
    int GenTagged(const std::string& aa, const std::string& ss, const std::string& path, int bAddLabel);
    // Converts a tagged pretag file into a file of feature lines; either
    // file failing to open ends the run (status -1). Returns 0.
    int GenTagged(const std::string& pretagPath, const std::string& outPath, int bAddLabel);

    // Kind of column c: 1 numeric, 0 symbolic (also beyond the definitions).
    int columnKind(int c) const;

private:
    void defineColumns(const std::string& part, const std::string& source);
};

// One sequence of a tagged pretag file.
struct PretagSequence {
    SequenceRows rows;                // tokens of each data line
    std::string aa;                   // column 0 of the rows with two tokens or more
    std::string ss;                   // column 1 of those rows
    bool endedByFile = false;         // no separator line followed it
};

// The next sequence of a tagged pretag file: data lines up to a separator
// line (empty, or beginning with white space) or the end of the file.
// Separators without rows before them are skipped; false at the end.
bool nextPretagSequence(std::istream& in, PretagSequence& seq);
