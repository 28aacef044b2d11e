// TaggedData: the binary feature templates of a CRF-path model and the
// feature lines they make from per-residue columns (one line of context
// predicate names per residue), from a sequence and secondary structure.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Cells a template reads: (row offset from the current position, column).
typedef std::vector<std::pair<int, int>> COORDINATES;

// One parsed template.
class FEATURE {
public:
    std::string id;  // text before the first ":"; begins with "U" or "B"
    COORDINATES coordinates;
};

// Per-residue rows of column texts, in sequence order.
typedef std::vector<std::vector<std::string>> SequenceRows;

// The secondary-structure letter of residue i; a string shorter than the
// sequence reads as coil ("C") past its end.
char ssLetter(const std::string& ss, std::size_t i);

// The two-column rows (amino acid, secondary structure) of a sequence.
SequenceRows sequenceRows(const std::string& aa, const std::string& ss);

class TaggedData {
public:
    std::vector<FEATURE> m_featureTemplates;  // file order

    TaggedData() = default;

    // Appends the templates of the file; one that cannot be opened gives
    // "failed to open <path> for read!" and adds nothing.
    void gen_template(const std::string& path);
    void gen_template(std::istream& in);
    // Words such as U02:(-1,0):(0,1); a word with fewer than two ":" parts
    // is dropped, a part that is not one (row, column) pair is ignored.
    void ParseFeatureTemplates(const std::vector<std::string>& words);

    // "#" for B templates, id, ":", "c<col>" per cell, ":<offset>" per cell,
    // ":<value>" per cell inside its row; empty when a cell's row lies
    // outside the sequence or the template has no cells.
    std::string GenerateFeatureFromOneTemplate(const FEATURE& templ, const SequenceRows& seq, int pos) const;
    void GenerateFeatureFromTemplates(const std::vector<FEATURE>& templates, const SequenceRows& seq, int pos,
                                      std::vector<std::string>& out) const;
    // One line per position: each predicate text and a blank; with bAddLabel
    // the row's last column follows.
    void GenerateFeatures(const std::vector<FEATURE>& templates, const SequenceRows& seq,
                          std::vector<std::string>& lines, int bAddLabel) const;
    // The file form: every line ends with a newline; no labels.
    void GenerateFeatures(const std::vector<FEATURE>& templates, const SequenceRows& seq, std::ostream& out) const;

    // The lines of the two-column rows, then one empty string; nothing for an
    // empty sequence. Always 0.
    int GenTagged(const std::string& aa, const std::string& ss, std::vector<std::string>& out) const;
    // The same lines written to path (then an empty line for a non-empty
    // sequence); -1 after "failed to open <path> for write!".
    int GenUntagged(const std::string& aa, const std::string& ss, const std::string& path) const;
};
