/*
 * Reads the sampler's text inputs through one token reader that counts lines, so a malformed value
 * is reported with its line and input that ends early with the source name alone. The weight
 * header is read line by line, the rest token by token regardless of line breaks. The stream
 * position carries over from one reader function to the next, so they must be called in the order
 * of the file's sections.
 */
#include "sampler/GatedModelFiles.h"

#include "common/FatalError.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

const char* const kBlanks = " \t\r\n\v\f";

// Reserve at most this many elements up front: a count read from a header
// must not allocate more than the file can back up.
constexpr std::size_t kReserveCap = std::size_t(1) << 20;

using tabledamage::quoted;

}  // namespace

TokenReader::TokenReader(std::istream& in, std::string source) : mIn(in), mSource(std::move(source)) {}

bool TokenReader::readLine(std::string& line) {
    mTokens.clear();
    mNext = 0;
    // The :: is needed because the member of the same name hides the free function. The count
    // advances only after a successful read, so at the end of the input it still names the last
    // line.
    if (!::readLine(mIn, line)) return false;
    ++mLine;
    return true;
}

bool TokenReader::next(std::string& token) {
    // A loop, because a blank line yields no tokens. Only one line's tokens are held at a time, so
    // line() is the line of the token just returned.
    while (mNext >= mTokens.size()) {
        std::string line;
        if (!::readLine(mIn, line)) return false;
        ++mLine;
        strtokenizer tok(line, kBlanks);
        mTokens.clear();
        for (int i = 0; i < tok.count_tokens(); ++i) mTokens.push_back(tok.token(i));
        mNext = 0;
    }
    token = mTokens[mNext++];
    return true;
}

// Meant for a problem in what was just read, as mLine is the latest line. Where input is missing
// there is no such line, and the functions below call fail instead.
void TokenReader::failAtLine(const std::string& what) const {
    throw FatalError(tabledamage::refusal(mSource, mLine, what), 1);
}

void TokenReader::fail(const std::string& what) const { failInput(mSource, what); }

// Finds only keys that were passed in numericKeys, since readWeightHeader stores no others.
int WeightFileHeader::require(const std::string& key, const std::string& source) const {
    const auto it = values.find(key);
    if (it == values.end()) failInput(source, "header key " + quoted(key) + " is missing");
    return it->second;
}

WeightFileHeader readWeightHeader(TokenReader& in, int maxLines, const std::vector<std::string>& numericKeys,
                                  const std::string& stopKey, std::ostream& echo) {
    WeightFileHeader header;
    std::string line;
    // The limit is tested before reading, so the line after the last header line stays in the
    // stream for readWeights.
    for (int n = 0; n < maxLines && in.readLine(line); ++n) {
        strtokenizer tok(line, kBlanks);
        const std::string key = tok.token(0);
        // The stop line itself is consumed; the next token comes from below it.
        if (!stopKey.empty() && key == stopKey) break;
        int value = 0;
        const bool numeric = parseInt(tok.token(1), value);
        if (std::find(numericKeys.begin(), numericKeys.end(), key) != numericKeys.end()) {
            if (!numeric) in.failAtLine(key + " expects an integer, found " + quoted(tok.token(1)));
            // A key that occurs twice keeps its last value.
            header.values[key] = value;
        }
        echo << key << "::::" << value << std::endl;
    }
    return header;
}

std::vector<double> readWeights(TokenReader& in, std::size_t count) {
    std::vector<double> weights;
    weights.reserve(std::min(count, kReserveCap));
    std::string token;
    // The size is tested first, so the token after the last weight is not taken from the reader.
    while (weights.size() < count && in.next(token)) {
        double w = 0;
        if (!parseDouble(token, w)) in.failAtLine("weight " + std::to_string(weights.size()) + " is not a number: " + quoted(token));
        weights.push_back(w);
    }
    if (weights.size() < count)
        in.fail("expected " + std::to_string(count) + " weights, found " + std::to_string(weights.size()));
    return weights;
}

LabelFileHead readLabelHead(TokenReader& in) {
    LabelFileHead head;
    std::string token;
    if (!in.next(head.word)) in.fail("empty label file");
    if (!in.next(token)) in.fail("expected the label count after " + quoted(head.word));
    if (!parseInt(token, head.count) || head.count < 0)
        in.failAtLine("label count must be a non-negative integer, found " + quoted(token));
    // Any other first word ends the head here, with entries empty and the tokens after the count
    // unread.
    if (head.word != "num_label:") return head;
    head.entries.reserve(std::min(static_cast<std::size_t>(head.count), kReserveCap));
    for (int i = 0; i < head.count; ++i) {
        LabelEntry entry{};
        // Counts complete entries only: with 3 labels declared and the input ending between the
        // second index and its name, the message says 1 was found.
        const std::string found = "expected " + std::to_string(head.count) + " labels, found " + std::to_string(i);
        if (!in.next(token)) in.fail(found);
        if (!parseInt(token, entry.index)) in.failAtLine("label index must be an integer, found " + quoted(token));
        // Taken before the name is read, because the name may stand on a later line.
        entry.line = in.line();
        if (!in.next(entry.name)) in.fail(found);
        head.entries.push_back(entry);
    }
    return head;
}

// Stops after count flags and leaves whatever follows them in the reader.
std::vector<std::uint8_t> readTransitionFlags(TokenReader& in, std::size_t count) {
    std::vector<std::uint8_t> flags;
    flags.reserve(count);
    std::string token;
    while (flags.size() < count && in.next(token)) {
        int v = -1;
        if (!parseInt(token, v) || (v != 0 && v != 1))
            in.failAtLine("allowed-transition flag must be 0 or 1, found " + quoted(token));
        flags.push_back(static_cast<std::uint8_t>(v));
    }
    if (flags.size() < count)
        in.fail("expected " + std::to_string(count) + " allowed-transition flags, found " + std::to_string(flags.size()));
    return flags;
}

PretagRows readNumericPretag(TokenReader& in, int width) {
    PretagRows rows;
    std::string token;
    if (!in.next(token)) in.fail("empty pretag file");
    if (!parseInt(token, rows.residues) || rows.residues < 1)
        in.failAtLine("residue count must be a positive integer, found " + quoted(token));
    // Widened before multiplying, so that a large residue count does not overflow int.
    const std::size_t count = static_cast<std::size_t>(rows.residues) * static_cast<std::size_t>(width);
    rows.values.reserve(std::min(count, kReserveCap));
    while (rows.values.size() < count && in.next(token)) {
        double v = 0;
        if (!parseDouble(token, v)) in.failAtLine("not a number: " + quoted(token));
        rows.values.push_back(v);
    }
    // Nothing states the row width, so surplus numbers are the only sign
    // that the pretag was written with more columns than the model reads.
    std::size_t found = rows.values.size();
    while (in.next(token)) ++found;
    // Surplus tokens were counted without being parsed: 2 residues by 3 columns with 8 numbers
    // reports 6 expected and 8 found. Since that count runs to the end of the stream, nothing else
    // can follow the rows.
    if (found != count) {
        std::ostringstream msg;
        msg << "expected " << count << " numbers (" << rows.residues << " residues x " << width << " columns), found "
            << found;
        in.fail(msg.str());
    }
    return rows;
}
