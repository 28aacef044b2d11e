// Readers of the gated CNF sampler's files: the weight file (header counts,
// then the weights), the label file (label names, then allowed-transition
// flags) and the numeric pretag form (residue count, then the rows). Each
// reads from a stream and names its source in every message; bad input ends
// the run with one line "<file>[:<line>]: <problem>" and status 1.
#pragma once

#include "common/NumberText.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// White-space separated tokens of a text stream, with line numbers.
class TokenReader {
public:
    TokenReader(std::istream& in, std::string source);

    // The next whole line (any pending tokens of the current line dropped).
    bool readLine(std::string& line);
    // The next token, crossing line ends.
    bool next(std::string& token);

    const std::string& source() const { return mSource; }
    int line() const { return mLine; }
    // "<source>:<line>: what", status 1.
    [[noreturn]] void failAtLine(const std::string& what) const;
    // "<source>: what", status 1.
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::istream& mIn;
    std::string mSource;
    int mLine = 0;
    std::vector<std::string> mTokens;
    std::size_t mNext = 0;
};


// Header of a weight file: the value of every "key:" line read.
struct WeightFileHeader {
    std::map<std::string, int> values;
    // The value of a key; a missing key is fatal, naming the file.
    int require(const std::string& key, const std::string& source) const;
};

// Reads up to maxLines header lines ("key value"; the first word is the key,
// colon included). Every line is echoed as key "::::" value. The keys in
// numericKeys must carry an integer. A line whose key is stopKey (when not
// empty) ends the header and is not echoed.
WeightFileHeader readWeightHeader(TokenReader& in, int maxLines, const std::vector<std::string>& numericKeys,
                                  const std::string& stopKey, std::ostream& echo);

// Reads count weights; fewer is fatal, anything after them is left unread.
std::vector<double> readWeights(TokenReader& in, std::size_t count);

// Head of a label file: first word, count and, when the word is
// "num_label:", count (index, name) entries.
struct LabelEntry {
    int index;
    std::string name;
    int line;
};
struct LabelFileHead {
    std::string word;
    int count = 0;
    std::vector<LabelEntry> entries;
};
LabelFileHead readLabelHead(TokenReader& in);

// Reads count allowed-transition flags, each 0 or 1.
std::vector<std::uint8_t> readTransitionFlags(TokenReader& in, std::size_t count);

// The numeric pretag form: residue count n, then n rows of width numbers
// (line ends carry no meaning); fewer or more numbers than n x width is fatal.
struct PretagRows {
    int residues = 0;
    std::vector<double> values;  // residues x width
};
PretagRows readNumericPretag(TokenReader& in, int width);
