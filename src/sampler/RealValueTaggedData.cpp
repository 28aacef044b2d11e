/*
 * Turns rows of residue columns into text lines of CRF predicates, steered by a list of templates.
 * Template words are parsed into cells of row offset and column range, ranges are expanded into
 * single-column combinations, and column definitions mark the columns that are summed as numbers
 * instead of spelled out. Generation walks a sequence position by position and asks each template
 * for its texts, so templates must be loaded before a sequence is converted. The pretag converters
 * pull one sequence at a time and record its two strings, which the comparison and length queries
 * look up by index.
 */
#include "sampler/RealValueTaggedData.h"

#include "sampler/TemplateFile.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

// A pretag row may define at most this many columns, and a template at most
// this many column combinations: the column kinds and the expansions are
// sized from the file, so a mistyped number must not size them.
const int kMaxColumns = 1 << 16;
const long kMaxCombinations = 1L << 16;

// "a-b" names the columns min(a, b) .. max(a, b); anything else one column.
std::pair<int, int> columnRange(const std::string& text) {
    // "5-2" gives {2, 5}: callers rely on first <= second, so a range is at least one column wide.
    strtokenizer ends(text, "-");
    if (ends.count_tokens() == 2) {
        const int a = leadingInt(ends.token(0));
        const int b = leadingInt(ends.token(1));
        return {std::min(a, b), std::max(a, b)};
    }
    const int c = leadingInt(text);
    return {c, c};
}

}  // namespace

// Recurses one level per cell and stores a combination once the last cell has its column. Cells
// (0, 2-3) and (1, 7) give the column choices 2,7 and then 3,7. Results are appended, so a second
// call on the same template would double coord_vector; a template without cells stores nothing.
void FEATURE_RV::expand_coord(int nCoord, const COORDINATES* pCoords) {
    // Each level works on its own copy, which lets the last level move the combination away
    // without emptying the caller's.
    COORDINATES partial = pCoords ? *pCoords : COORDINATES();
    if (nCoord >= static_cast<int>(coordinates.size())) {
        if (!partial.empty()) coord_vector.push_back(std::move(partial));
        return;
    }
    const auto& cell = coordinates[static_cast<std::size_t>(nCoord)];
    for (long c = cell.second.first; c <= cell.second.second; ++c) {
        partial.emplace_back(cell.first, static_cast<int>(c));
        expand_coord(nCoord + 1, &partial);
        // Takes the choice back so that the next column extends the same prefix.
        partial.pop_back();
    }
}

RealValueTaggedData::RealValueTaggedData() : m_defColumns(100, 0) {}

// A file that does not open is only reported and leaves the templates as they were, unlike the
// pretag readers, which throw.
void RealValueTaggedData::gen_template(const std::string& path) {
    std::ifstream in = openInputFile(path);
    if (!in) {
        std::cerr << "failed to open " << path << " for read!" << std::endl;
        return;
    }
    gen_template(in, path);
}

void RealValueTaggedData::gen_template(std::istream& in, const std::string& source) {
    ParseFeatureTemplates(readTemplateWords(in, "UBC"), source);
}

void RealValueTaggedData::defineColumns(const std::string& part, const std::string& source) {
    // "(2-4,numeric)" splits into "2-4" and "numeric"; a part with more or fewer pieces is
    // ignored.
    strtokenizer pieces(part, "() ,");
    if (pieces.count_tokens() != 2) return;
    // Only the exact word "numeric" selects summing; any other word makes the columns symbolic.
    const int kind = pieces.token(1) == "numeric" ? 1 : 0;
    std::pair<int, int> range = columnRange(pieces.token(0));
    if (range.second < 0) return;
    // A range reaching below zero keeps its part from column 0 on. The test before has dropped
    // ranges that lie wholly below, so the result is never empty.
    range.first = std::max(range.first, 0);
    // Must come before the resize, which takes its size from the file's number.
    if (range.second >= kMaxColumns) {
        std::cerr << source << ": column definition " << part << " names a column beyond " << kMaxColumns - 1
                  << "; ignored" << std::endl;
        return;
    }
    if (static_cast<int>(m_defColumns.size()) <= range.second)
        m_defColumns.resize(static_cast<std::size_t>(range.second) + 1, 0);
    // Where definitions overlap, the later one wins.
    for (int c = range.first; c <= range.second; ++c) m_defColumns[static_cast<std::size_t>(c)] = kind;
}

// Appends to m_featureTemplates, so parsing a second list adds to the first. Column kinds are not
// copied into the templates but looked up during generation, so a ColumnDef word may stand after
// the templates that use its columns.
void RealValueTaggedData::ParseFeatureTemplates(const std::vector<std::string>& words, const std::string& source) {
    for (const std::string& word : words) {
        strtokenizer parts(word, ":");
        if (parts.count_tokens() < 2) continue;
        if (parts.token(0) == "ColumnDef") {
            for (int i = 1; i < parts.count_tokens(); ++i) defineColumns(parts.token(i), source);
            continue;
        }
        FEATURE_RV templ;
        templ.id = parts.token(0);
        long combinations = 1;
        for (int i = 1; i < parts.count_tokens(); ++i) {
            strtokenizer cell(parts.token(i), "() ,");
            // A malformed cell is left out, and the template goes on with its remaining cells.
            if (cell.count_tokens() != 2) continue;
            const std::pair<int, int> columns = columnRange(cell.token(1));
            templ.coordinates.push_back({leadingInt(cell.token(0)), columns});
            const long width = static_cast<long>(columns.second) - columns.first + 1;
            // Capping at one past the limit keeps the product small however many cells follow, and
            // since a width is at least 1 the count cannot drop back under the limit. Two cells of
            // 300 columns give 90000, stored as 65537 and rejected; two of 256 give 65536 and
            // pass.
            combinations = std::min(combinations * width, kMaxCombinations + 1);
        }
        if (combinations > kMaxCombinations) {
            std::cerr << source << ": template " << word << " names more than " << kMaxCombinations
                      << " column combinations; ignored" << std::endl;
            continue;
        }
        // Runs only after the count is known to be within the limit, because it stores every
        // combination.
        templ.expand_coord();
        m_featureTemplates.push_back(std::move(templ));
    }
}

int RealValueTaggedData::columnKind(int c) const {
    return c >= 0 && c < static_cast<int>(m_defColumns.size()) ? m_defColumns[static_cast<std::size_t>(c)] : 0;
}

// Builds one text per combination: id, columns, row offsets, symbolic values, then the weight.
// Template U1 with cells (-1,0) and (0,0), on a row "G" preceded by a row "A", gives
// "U1:c0c0:-1:0:A:G:+1.0". An id starting with 'B' gets a leading '#'.
std::string RealValueTaggedData::GenerateFeatureFromOneTemplate(const FEATURE_RV& templ, const SequenceRows& seq,
                                                                int pos) const {
    if (templ.coordinates.empty()) return std::string();
    const long n = static_cast<long>(seq.size());
    // One cell outside the sequence silences the whole template at this position. The indexing of
    // seq further down depends on this check.
    for (const auto& cell : templ.coordinates) {
        const long row = static_cast<long>(pos) + cell.first;
        if (row < 0 || row >= n) return std::string();
    }
    std::string result;
    for (const COORDINATES& combination : templ.coord_vector) {
        std::string text;
        if (!templ.id.empty() && templ.id[0] == 'B') text += '#';
        text += templ.id;
        text += ':';
        for (const auto& cell : combination) text += "c" + std::to_string(cell.second);
        for (const auto& cell : combination) text += ":" + std::to_string(cell.first);
        double sum = 0.0;
        bool numeric = false;
        for (const auto& cell : combination) {
            const std::vector<std::string>& row = seq[static_cast<std::size_t>(pos + cell.first)];
            // Rows may differ in length; a column this row lacks adds neither text nor number.
            if (cell.second < 0 || cell.second >= static_cast<int>(row.size())) continue;
            const std::string& value = row[static_cast<std::size_t>(cell.second)];
            if (columnKind(cell.second) == 1) {
                sum += leadingDouble(value);
                numeric = true;
            } else {
                text += ":" + value;
            }
        }
        // Without a numeric cell the predicate simply holds, with weight 1. Otherwise the sum is
        // the weight: 0.25 and 0.5 give ":+0.750".
        if (!numeric) {
            text += ":+1.0";
        } else {
            // A non-finite value would become a non-finite potential.
            if (!(sum > 1e-10) || !std::isfinite(sum)) continue;
            char number[64];
            std::snprintf(number, sizeof number, ":+%.3f", sum);
            text += number;
        }
        if (!result.empty()) result += ' ';
        result += text;
    }
    return result;
}

void RealValueTaggedData::GenerateFeatureFromTemplates(const std::vector<FEATURE_RV>& templates,
                                                       const SequenceRows& seq, int pos,
                                                       std::vector<std::string>& out) const {
    for (const FEATURE_RV& templ : templates) {
        std::string text = GenerateFeatureFromOneTemplate(templ, seq, pos);
        if (!text.empty()) out.push_back(std::move(text));
    }
}

void RealValueTaggedData::GenerateFeatures(const std::vector<FEATURE_RV>& templates, const SequenceRows& seq,
                                           std::vector<std::string>& lines, int bAddLabel, int interval,
                                           int start) const {
    // An interval of 0 or less would never advance, so it counts as 1. With 10 rows, start 1 and
    // interval 4, positions 1, 5 and 9 are used.
    const long step = std::max(interval, 1);
    std::vector<std::string> texts;
    for (long p = std::max(start, 0); p < static_cast<long>(seq.size()); p += step) {
        texts.clear();
        GenerateFeatureFromTemplates(templates, seq, static_cast<int>(p), texts);
        std::string line;
        // Each text is followed by a blank, which also separates the label from the last text.
        for (const std::string& text : texts) line += text + " ";
        const std::vector<std::string>& row = seq[static_cast<std::size_t>(p)];
        if (bAddLabel && !row.empty()) line += row.back();
        // Every visited position yields a line, even when no template fits there, so lines stay
        // aligned with positions.
        lines.push_back(std::move(line));
    }
}

void RealValueTaggedData::GenerateFeatures(const std::vector<FEATURE_RV>& templates, const SequenceRows& seq,
                                           std::ostream& out, int bAddLabel) const {
    std::vector<std::string> lines;
    GenerateFeatures(templates, seq, lines, bAddLabel, 1, 0);
    for (const std::string& line : lines) out << line << '\n';
}

// Starts from a fresh seq and collects rows until a separator or the end of input. A last sequence
// without a separator is still returned, with endedByFile set; the call after it finds no rows and
// returns false.
bool nextPretagSequence(std::istream& in, PretagSequence& seq) {
    seq = PretagSequence();
    std::string line;
    while (readLine(in, line)) {
        // A data line therefore begins with a non-blank character and has at least one token,
        // which GenTagged_rv needs when it takes row.back().
        if (line.empty() || std::isspace(static_cast<unsigned char>(line[0]))) {
            if (!seq.rows.empty()) return true;
            continue;
        }
        strtokenizer tokens(line, " \t\r\n");
        std::vector<std::string> row;
        for (int i = 0; i < tokens.count_tokens(); ++i) row.push_back(tokens.token(i));
        // A row with a single token stays in rows but adds nothing to aa and ss, so these can be
        // shorter than the number of rows.
        if (row.size() >= 2) {
            seq.aa += row[0];
            seq.ss += row[1];
        }
        seq.rows.push_back(std::move(row));
    }
    seq.endedByFile = true;
    return !seq.rows.empty();
}

int RealValueTaggedData::GenTagged_rv(const std::string& path, std::vector<std::string>& lines, int bAddLabel,
                                      int interval, int start) {
    std::ifstream in = openInputFile(path);
    if (!in) throw FatalError("failed to open " + path + " for read!", -1);
    return GenTagged_rv(in, lines, bAddLabel, interval, start);
}

// The records are replaced by those of this input, while lines is appended to.
int RealValueTaggedData::GenTagged_rv(std::istream& in, std::vector<std::string>& lines, int bAddLabel,
                                      int interval, int start) {
    m_AASSs.clear();
    m_arrNativeLabels.clear();
    PretagSequence seq;
    while (nextPretagSequence(in, seq)) {
        // Labels are kept for every row, whatever interval and start select for the lines.
        for (const auto& row : seq.rows) m_arrNativeLabels.push_back(row.back());
        GenerateFeatures(m_featureTemplates, seq.rows, lines, bAddLabel, interval, start);
        lines.emplace_back();
        m_AASSs.emplace_back(seq.aa, seq.ss);
        m_arrNativeLabels.emplace_back();
    }
    return 0;
}

int RealValueTaggedData::compareAASS(const std::string& aa, const std::string& ss, int idx) const {
    if (idx < 0 || idx >= static_cast<int>(m_AASSs.size())) return -2;
    const auto& recorded = m_AASSs[static_cast<std::size_t>(idx)];
    std::cerr << "CompareAASS:\n" << aa << '\n' << recorded.first << '\n' << ss << '\n' << recorded.second << std::endl;
    // Lengths are settled first, so the position loop compares strings of equal length with the
    // recorded ones. "ACD" against a recorded "ACE" returns 3 when the earlier positions agree in
    // both strings.
    if (aa.size() != recorded.first.size() || ss.size() != recorded.second.size()) return -1;
    for (std::size_t i = 0; i < aa.size(); ++i)
        if (aa[i] != recorded.first[i] || ss[i] != recorded.second[i]) return static_cast<int>(i) + 1;
    return 0;
}

int RealValueTaggedData::recordedLength(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(m_AASSs.size())) return 0;
    return static_cast<int>(m_AASSs[static_cast<std::size_t>(idx)].first.size());
}

// Adds to m_AASSs without clearing it, so successive calls get successive indexes; an empty aa
// adds no line and takes no index.
int RealValueTaggedData::GenTagged(const std::string& aa, const std::string& ss, std::vector<std::string>& out) {
    if (aa.empty()) return 0;
    GenerateFeatures(m_featureTemplates, sequenceRows(aa, ss), out, 0, 1, 0);
    out.emplace_back();
    m_AASSs.emplace_back(aa, ss);
    return 0;
}

int RealValueTaggedData::GenTagged(const std::string& aa, const std::string& ss, const std::string& path,
                                   int bAddLabel) {
    std::ofstream out(path);
    if (!out) {
        std::cerr << "failed to open " << path << " for write!" << std::endl;
        return -1;
    }
    GenerateFeatures(m_featureTemplates, sequenceRows(aa, ss), out, bAddLabel);
    out << '\n';
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state tested next.
    out.close();
    if (!out) {
        std::cerr << path << ": cannot write the feature lines" << std::endl;
        return -1;
    }
    return 0;
}

// Replaces m_AASSs but leaves m_arrNativeLabels alone, so those labels still belong to the last
// GenTagged_rv input.
int RealValueTaggedData::GenTagged(const std::string& pretagPath, const std::string& outPath, int bAddLabel) {
    std::ifstream in = openInputFile(pretagPath);
    if (!in) throw FatalError("failed to open " + pretagPath + " for read!", -1);
    // Opened after the input, because opening truncates: a missing pretag file leaves an existing
    // output intact.
    std::ofstream out(outPath);
    if (!out) throw FatalError("failed to open " + outPath + " for write!", -1);
    m_AASSs.clear();
    PretagSequence seq;
    bool reportedEnd = false;
    while (nextPretagSequence(in, seq)) {
        if (seq.endedByFile) {
            std::cerr << "//deal with the last protein sequence" << std::endl;
            reportedEnd = true;
        }
        GenerateFeatures(m_featureTemplates, seq.rows, out, bAddLabel);
        // The newline after the loop closes a sequence that ran to the end of the file. If a
        // separator ended the last sequence, the output ends with two empty lines.
        if (!seq.endedByFile) out << '\n';
        m_AASSs.emplace_back(seq.aa, seq.ss);
    }
    if (!reportedEnd) std::cerr << "//deal with the last protein sequence" << std::endl;
    out << '\n';
    out.close();
    if (!out) throw FatalError(outPath + ": cannot write the feature lines", -1);
    return 0;
}
