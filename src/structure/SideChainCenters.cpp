#include "structure/SideChainCenters.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

namespace {

float parseCoordinate(const std::string& token, const std::string& where) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    // atof would read a damaged number as 0 and put the centre on the Cα.
    if (token.empty() || *end != '\0' || !std::isfinite(v))
        failInput(where, "'" + token + "' is not a number");
    return static_cast<float>(v);
}

}  // namespace

bool ReadSideChainComm(std::istream& in, const std::string& source, mapSideChainCenter& centers) {
    std::string name, numbers;
    int lineNo = 0;
    while (in.good()) {
        if (!readLine(in, name)) break;
        ++lineNo;
        if (in.eof()) break;  // a name line with no number line after it
        if (!readLine(in, numbers)) break;
        ++lineNo;
        strtokenizer tokens(numbers, " ");
        const std::string where = source + ":" + std::to_string(lineNo);
        if (tokens.count_tokens() <= 5) {
            std::cerr << where << ": expected six numbers for '" << name << "', found "
                      << tokens.count_tokens() << "; entry skipped" << std::endl;
            continue;
        }
        float v[6];
        for (int i = 0; i < 6; ++i) v[i] = parseCoordinate(tokens.token(i), where);
        centers.emplace(name, std::make_pair(BALL::Vector3(v[0], v[1], v[2]),
                                             BALL::Vector3(v[3], v[4], v[5])));
    }
    return true;
}

bool ReadSideChainComm(const std::string& fname, mapSideChainCenter& centers) {
    std::cerr << "Reading SideChain commFile file " << fname << std::endl;
    std::ifstream in = openInputFile(fname);
    if (!in) {
        std::cerr << fname << ": cannot open the side-chain centre table; no side-chain centres"
                  << std::endl;
        return true;
    }
    return ReadSideChainComm(in, fname, centers);
}
