#include "potentials/dope/EspTripleList.h"

#include "common/InputFile.h"
#include "common/ResidueCodes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <istream>

namespace {

int leadingDigits(const std::string& token) {
    const long v = std::strtol(token.c_str(), nullptr, 10);
    return static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, v)));
}

}  // namespace

int EspTripleList::read(std::istream& in) {
    std::fill(values, values + kRows * kColumns, 0);
    std::string token[kColumns];
    int rows = 0;
    while (rows < kRows && in >> token[0] >> token[1] >> token[2]) {
        for (int c = 0; c < kColumns; ++c) values[rows * kColumns + c] = leadingDigits(token[c]);
        ++rows;
    }
    return rows;
}

bool EspTripleList::readFile(const std::string& path) {
    std::ifstream in = openInputFile(path);
    if (!in) {
        std::fill(values, values + kRows * kColumns, 0);
        return false;
    }
    read(in);
    return true;
}

int EspTripleList::at(char letter, int column) const {
    const int code = kDopeOrder.code(letter);
    if (code < 0 || column < 0 || column >= kColumns) return 0;
    return values[code * kColumns + column];
}
