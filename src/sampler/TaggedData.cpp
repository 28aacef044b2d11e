/*
 * Turns CRF feature templates into text lines of context predicates, one line per residue.
 * Template words are parsed into m_featureTemplates, and the later calls cross that list with
 * two-column rows built from a sequence and its secondary structure. The templates have to be
 * loaded before GenTagged or GenUntagged runs, since without them the lines carry no predicates.
 * The generating methods are const and hand their text back through the caller's vector or stream.
 */
#include "sampler/TaggedData.h"

#include "sampler/TemplateFile.h"

#include "common/InputFile.h"
#include "common/strtokenizer.h"

#include <fstream>
#include <iostream>

char ssLetter(const std::string& ss, std::size_t i) { return i < ss.size() ? ss[i] : 'C'; }

SequenceRows sequenceRows(const std::string& aa, const std::string& ss) {
    SequenceRows rows;
    rows.reserve(aa.size());
    for (std::size_t i = 0; i < aa.size(); ++i)
        rows.push_back({std::string(1, aa[i]), std::string(1, ssLetter(ss, i))});
    return rows;
}

void TaggedData::gen_template(const std::string& path) {
    std::ifstream in = openInputFile(path);
    if (!in) {
        std::cerr << "failed to open " << path << " for read!" << std::endl;
        return;
    }
    gen_template(in);
}

void TaggedData::gen_template(std::istream& in) { ParseFeatureTemplates(readTemplateWords(in, "UB")); }

void TaggedData::ParseFeatureTemplates(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        strtokenizer parts(word, ":");
        if (parts.count_tokens() < 2) continue;
        FEATURE templ;
        templ.id = parts.token(0);
        for (int i = 1; i < parts.count_tokens(); ++i) {
            // Brackets, blanks and commas all separate here, so "(-1,0)" gives "-1" and "0", and
            // U02:(-1,0):(0,1) becomes id U02 with the cells (-1,0) and (0,1).
            strtokenizer cell(parts.token(i), "() ,");
            if (cell.count_tokens() != 2) continue;
            templ.coordinates.emplace_back(leadingInt(cell.token(0)), leadingInt(cell.token(1)));
        }
        // A template whose parts were all ignored is still stored; having no cells, it yields an
        // empty text at each position.
        m_featureTemplates.push_back(std::move(templ));
    }
}

std::string TaggedData::GenerateFeatureFromOneTemplate(const FEATURE& templ, const SequenceRows& seq,
                                                       int pos) const {
    if (templ.coordinates.empty()) return std::string();
    const long n = static_cast<long>(seq.size());
    // Checking the cells before building text makes a template fire whole or not at all: a cell
    // with offset -1 at position 0 gives row -1 and an empty result. It also keeps the index into
    // seq below in range.
    for (const auto& cell : templ.coordinates) {
        const long row = static_cast<long>(pos) + cell.first;
        if (row < 0 || row >= n) return std::string();
    }
    std::string text;
    if (!templ.id.empty() && templ.id[0] == 'B') text += '#';
    text += templ.id;
    text += ':';
    // Columns come first, then offsets, then values. For U02:(-1,0):(0,1), with A as the previous
    // amino acid and H as the current structure letter, the text is "U02:c0c1:-1:0:A:H".
    for (const auto& cell : templ.coordinates) text += "c" + std::to_string(cell.second);
    for (const auto& cell : templ.coordinates) text += ":" + std::to_string(cell.first);
    for (const auto& cell : templ.coordinates) {
        const std::vector<std::string>& row = seq[static_cast<std::size_t>(pos + cell.first)];
        if (cell.second >= 0 && cell.second < static_cast<int>(row.size()))
            text += ":" + row[static_cast<std::size_t>(cell.second)];
    }
    return text;
}

void TaggedData::GenerateFeatureFromTemplates(const std::vector<FEATURE>& templates, const SequenceRows& seq,
                                              int pos, std::vector<std::string>& out) const {
    for (const FEATURE& templ : templates) {
        std::string text = GenerateFeatureFromOneTemplate(templ, seq, pos);
        if (!text.empty()) out.push_back(std::move(text));
    }
}

void TaggedData::GenerateFeatures(const std::vector<FEATURE>& templates, const SequenceRows& seq,
                                  std::vector<std::string>& lines, int bAddLabel) const {
    std::vector<std::string> texts;
    for (std::size_t p = 0; p < seq.size(); ++p) {
        texts.clear();
        GenerateFeatureFromTemplates(templates, seq, static_cast<int>(p), texts);
        std::string line;
        for (const std::string& text : texts) line += text + " ";
        if (bAddLabel && !seq[p].empty()) line += seq[p].back();
        lines.push_back(std::move(line));
    }
}

void TaggedData::GenerateFeatures(const std::vector<FEATURE>& templates, const SequenceRows& seq,
                                  std::ostream& out) const {
    std::vector<std::string> lines;
    GenerateFeatures(templates, seq, lines, 0);
    for (const std::string& line : lines) out << line << '\n';
}

int TaggedData::GenTagged(const std::string& aa, const std::string& ss, std::vector<std::string>& out) const {
    if (aa.empty()) return 0;
    GenerateFeatures(m_featureTemplates, sequenceRows(aa, ss), out, 0);
    // The empty string ends the sequence for a reader that splits at empty lines.
    out.emplace_back();
    return 0;
}

int TaggedData::GenUntagged(const std::string& aa, const std::string& ss, const std::string& path) const {
    std::ofstream out(path);
    if (!out) {
        std::cerr << "failed to open " << path << " for write!" << std::endl;
        return -1;
    }
    GenerateFeatures(m_featureTemplates, sequenceRows(aa, ss), out);
    if (!aa.empty()) out << '\n';
    // Closing flushes the buffered text, so a write that fails only at that point still shows in
    // the stream state tested next.
    out.close();
    if (!out) {
        std::cerr << path << ": cannot write the feature lines" << std::endl;
        return -1;
    }
    return 0;
}
