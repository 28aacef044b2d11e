/*
 * Loads FB5 clusters from a tag-line file and serves random unit vectors and log densities from
 * them. FB5Cluster::read drives a ParseFB5: each parseNode call consumes lines up to a closing H
 * tag, newNode copies the parser's fields out, and the loop stops when parseNode returns false.
 * The parser's ended, openNodeLine and declaredNodes then tell a whole file from a cut one. After
 * those checks one density and one sampler are built per cluster, and the three vectors share one
 * index, the cluster's position in the file.
 */
#include "structure/FB5Cluster.h"

#include <cmath>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"

namespace {

// strtok-style scanning of one line: each call skips the delimiters given
// for it and returns the run of characters up to the next one.
class LineScanner {
public:
    // Keeps a reference, not a copy, so the line must outlive the scanner and stay unchanged while
    // it is scanned.
    explicit LineScanner(const std::string& line) : mLine(line) {}

    bool next(const char* delims, std::string& token) {
        const std::size_t start = mLine.find_first_not_of(delims, mPos);
        if (start == std::string::npos) {
            mPos = mLine.size();
            return false;
        }
        std::size_t end = mLine.find_first_of(delims, start);
        if (end == std::string::npos) end = mLine.size();
        token = mLine.substr(start, end - start);
        mPos = end;
        return true;
    }

private:
    const std::string& mLine;
    std::size_t mPos = 0;
};

// The leading part of a token: no number reads as 0.
double leadingReal(const std::string& token) { return leadingDouble(token); }

// Clamps rather than letting the narrowing cast change the value: where long has 64 bits,
// 3000000000 becomes INT_MAX.
int leadingInt(const std::string& token) {
    const long v = leadingLong(token);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

const char* const kBlank = " ";
// A set of delimiter characters, not a string to match: from h="12" it skips up to the digits and
// leaves 12 as the token.
const char* const kNodeAttr = " h=\">";
const char* const kGammaAttr = " n=\">";

}  // namespace

// Without a second line, or without num_nodes in it, declaredNodes stays -1; no cluster count is
// smaller, so the comparison in read then passes.
ParseFB5::ParseFB5(std::istream& input, const std::string& source) : mSource(source) {
    std::string line;
    readLine(input, line);
    if (!readLine(input, line)) return;
    // <FB5_Emission num_nodes="70">: the count the file declares.
    static const std::string kCount = "num_nodes=\"";
    const std::size_t at = line.find(kCount);
    if (at != std::string::npos) declaredNodes = leadingInt(line.substr(at + kCount.size()));
}

// The :: picks the free function; without it the member would call itself. A failed read is not
// counted, so mLineNo is the line last read, the one messages name.
bool ParseFB5::readLine(std::istream& input, std::string& line) {
    if (!::readLine(input, line)) return false;
    ++mLineNo;
    return true;
}

// Dispatches on the first blank-separated word and skips lines with other tags silently. False has
// two causes: the end tag, which sets ended, and running out of input, which does not.
bool ParseFB5::parseNode(std::istream& input) {
    std::string line, tag, tok;
    auto warn = [&](const std::string& what) {
        std::cerr << tabledamage::at(mSource, mLineNo) << what << ", line ignored" << std::endl;
    };
    // A parameter the distributions are built from: a non-finite one would
    // make every draw of its cluster NaN.
    auto parameter = [&](const std::string& name, const std::string& token) {
        std::size_t read = 0;
        const double value = leadingDouble(token, &read);
        // Text where a parameter belongs (a file overwritten): not a cluster
        // file at all. Text after the number (a closing tag) is allowed.
        const std::string shown = "'" + tabledamage::shown(token) + "'";
        if (read == 0) failInput(mSource + ":" + std::to_string(mLineNo), name + " " + shown + " is not a number");
        if (!std::isfinite(value))
            failInput(mSource + ":" + std::to_string(mLineNo), name + " " + shown + " is not a finite number");
        return value;
    };
    while (readLine(input, line)) {
        LineScanner scan(line);
        // Only blanks separate the tag: a tab belongs to it, so an indented tag is not one.
        if (!scan.next(kBlank, tag)) continue;
        if (tag == "<H") {
            // Keeps the line of the earliest H tag still open, so a second one before the closing
            // tag does not move the reported place.
            if (!openNodeLine) openNodeLine = mLineNo;
            if (scan.next(kNodeAttr, tok))
                node = leadingInt(tok);
            else
                warn("<H without a node number");
        } else if (tag == "<Beta>") {
            if (scan.next(kBlank, tok))
                beta = parameter("<Beta>", tok);
            else
                warn("<Beta> without a value");
        } else if (tag == "<Kappa>") {
            if (scan.next(kBlank, tok))
                kappa = parameter("<Kappa>", tok);
            else
                warn("<Kappa> without a value");
        } else if (tag == "<Gamma") {
            // The wider delimiter set steps over the attribute: n="1">0.6 0.8 0 yields 1, 0.6, 0.8
            // and 0. The last token may carry the closing tag, which the number parsing ignores.
            std::string idx, g0, g1, g2;
            if (!scan.next(kGammaAttr, idx) || !scan.next(kGammaAttr, g0) || !scan.next(kBlank, g1) ||
                !scan.next(kBlank, g2)) {
                warn("<Gamma without an index and three values");
                continue;
            }
            const int i = leadingInt(idx);
            if (i < 0 || i > 2) {
                warn("<Gamma index " + tabledamage::shown(idx) + " outside 0..2");
                continue;
            }
            mGamma[i][0] = parameter("<Gamma", g0);
            mGamma[i][1] = parameter("<Gamma", g1);
            mGamma[i][2] = parameter("<Gamma", g2);
        } else if (tag == "<Mean_Theta_Tau>") {
            std::string t0, t1;
            if (!scan.next(kBlank, t0) || !scan.next(kBlank, t1)) {
                warn("<Mean_Theta_Tau> without two values");
                continue;
            }
            // Read leniently, with text counting as 0, because these angles enter neither the
            // density nor the sampler, unlike beta, kappa and the axes.
            theta = leadingReal(t0);
            tau = leadingReal(t1);
        } else if (tag == "</H>") {
            openNodeLine = 0;
            return true;
        } else if (tag == "</FB5_Emission>") {
            ended = true;
            return false;
        }
    }
    return false;
}

// Copies the parser's running state, so call it right after parseNode returned true, before the
// next call overwrites the fields.
void ParseFB5::newNode(FB5ClusterNode& rev) const {
    rev.beta = beta;
    rev.kappa = kappa;
    for (int k = 0; k < 3; ++k) {
        rev.gamma1[k] = mGamma[0][k];
        rev.gamma2[k] = mGamma[1][k];
        rev.gamma3[k] = mGamma[2][k];
    }
    rev.theta = theta;
    rev.tau = tau;
    rev.index = node;
}

void ParseFB5::writeNode(std::ostream& output) const {
    output << node << " " << beta << " " << kappa << std::endl;
    for (const auto& row : mGamma) output << row[0] << " " << row[1] << " " << row[2] << std::endl;
    output << theta << " " << tau << std::endl;
}

namespace {

// A value line "<tag ...>number ...": the text after the first '>' up to the next blank.
double tagValue(const std::string& line) {
    const std::size_t gt = line.find('>');
    if (gt == std::string::npos) return 0.0;
    // With '>' at index 2 and the blank at 7, the token is the 4 characters from index 3. Without
    // a blank the rest of the line is taken and the number at its start is read.
    const std::size_t end = line.find(' ', gt + 1);
    return leadingReal(line.substr(gt + 1, end == std::string::npos ? std::string::npos : end - gt - 1));
}

}  // namespace

// Steps by line count, not by tag: two lines, then per node an opening line, 20 values and a
// closing line, then one line more, so 70 nodes take 3 + 70 * 22 = 1543 lines. An extra line would
// shift the values after it.
void ParseFB5::parseSeqProb(std::istream& input, int numNode,
                            std::vector<std::vector<double>>& seqProb) {
    std::string line;
    readLine(input, line);
    readLine(input, line);
    // A count of zero or less gives an empty table; a negative one converted to the unsigned size
    // would ask for a huge one.
    seqProb.assign(numNode > 0 ? numNode : 0, std::vector<double>(20, 0.0));
    for (int k = 0; k < numNode; ++k) {
        readLine(input, line);
        for (int a = 0; a < 20; ++a) seqProb[k][a] = readLine(input, line) ? tagValue(line) : 0.0;
        readLine(input, line);
    }
    readLine(input, line);
}

// Counts lines as parseSeqProb does, with 5 per node, but consumes none after the last node.
void ParseFB5::parseSecProb(std::istream& input, int numNode,
                            std::vector<std::vector<double>>& secProb) {
    std::string line;
    readLine(input, line);
    readLine(input, line);
    secProb.assign(numNode > 0 ? numNode : 0, std::vector<double>(3, 0.0));
    for (int k = 0; k < numNode; ++k) {
        readLine(input, line);
        for (int s = 0; s < 3; ++s) secProb[k][s] = readLine(input, line) ? tagValue(line) : 0.0;
        readLine(input, line);
    }
}

int toInt(char in) {
    static const char* const order = "ACDEFGHIKLMNPQRSTVWY";
    // strchr also finds the terminating null, which would give index 20, so a null character is
    // turned away first. A maps to 0, C to 1 and Y to 19.
    const char* at = in ? std::strchr(order, in) : nullptr;
    if (at == nullptr) throw FatalError("WARNING: invalid amino acid letter!", -1);
    return static_cast<int>(at - order);
}

FB5Cluster::FB5Cluster(const char* aFileName) {
    const std::string path = aFileName ? aFileName : "";
    std::ifstream input = openInputFile(path);
    if (!input) throw FatalError("Can not find cluster file " + path, 1);
    read(input, path);
}

FB5Cluster::FB5Cluster(std::istream& input, const std::string& source) { read(input, source); }

void FB5Cluster::read(std::istream& input, const std::string& source) {
    mSource = source;
    ParseFB5 parser(input, source);
    while (parser.parseNode(input)) {
        FB5ClusterNode node;
        parser.newNode(node);
        mCluster.push_back(node);
    }
    mNumCluster = static_cast<int>(mCluster.size());
    // A file cut short holds part of the clusters the labels name: the run
    // would draw from part of its label set. It ends, as without the file.
    if (!parser.ended)
        failInput(source, "the file ends without </FB5_Emission>, after " + std::to_string(mNumCluster) +
                              " complete FB5 clusters");
    if (parser.openNodeLine)
        failInput(source + ":" + std::to_string(parser.openNodeLine),
                  "the FB5 cluster begun here is not closed by </H>");
    // A shortfall alone ends the run: with 70 declared, 69 nodes fail and 71 pass.
    if (parser.declaredNodes > mNumCluster)
        failInput(source, "the file declares " + std::to_string(parser.declaredNodes) +
                              " FB5 clusters (num_nodes) but holds " + std::to_string(mNumCluster));
    std::cerr << "Read in " << mNumCluster << " FB clusters" << std::endl;

    mDens.reserve(mCluster.size());
    mSampler.reserve(mCluster.size());
    for (std::size_t k = 0; k < mCluster.size(); ++k) {
        const FB5ClusterNode& c = mCluster[k];
        // Warns but still builds the cluster, so the indices of the later ones do not shift. The
        // bound is strict: kappa 10 with beta 5 is reported, since 10 > 10 is false.
        if (!(c.kappa > 2 * c.beta && c.beta >= 0))
            std::cerr << source << ": FB5 cluster " << k
                      << " has kappa <= 2 beta or beta < 0; its density is undefined" << std::endl;
        mDens.emplace_back(c.kappa, c.beta, c.gamma1, c.gamma2, c.gamma3);
    }
    for (const FB5ClusterNode& c : mCluster)
        mSampler.emplace_back(c.kappa, c.beta, c.gamma1, c.gamma2, c.gamma3);
}

void FB5Cluster::checkIndex(int i) const {
    if (i < 0 || i >= mNumCluster) {
        std::ostringstream msg;
        msg << mSource << ": no FB5 cluster " << i << " (the file holds " << mNumCluster << ")";
        throw FatalError(msg.str(), 1);
    }
}

void FB5Cluster::sample(double* rev, int i) const {
    checkIndex(i);
    try {
        mSampler[i].sample(rev);
    } catch (const NoKentDraw& e) {
        throw FatalError(mSource + ": FB5 cluster " + std::to_string(i) + ": " + e.what() +
                         "; its parameters lie outside the FB5 range (0 <= 2 beta < kappa)");
    }
}

// The result is a logarithm, despite the name. polar2xyz yields a unit vector, which dens relies
// on because it does not normalise.
double FB5Cluster::getProb(double theta, double tau, int i) const {
    checkIndex(i);
    double x[3];
    polar2xyz(theta, tau, x);
    return mDens[i].dens(x, true);
}
