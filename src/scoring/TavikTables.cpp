#include "scoring/TavikTables.h"

#include "common/InputFile.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

// A non-finite value ("nan", "inf") would turn every energy that reads it
// into NaN, so it reads as 0 like any other token that is not a number.
double tokenValue(const std::string& token) {
    const double v = std::strtod(token.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// Reads the next line and splits it on blanks; no tokens at the end of the stream.
strtokenizer nextLine(std::istream& in, std::string& line) {
    if (!readLine(in, line)) line.clear();
    return strtokenizer(line, " ");
}

// Stores the tokens first .. first + count - 1 of a line into out when the
// line has at least first + count tokens; returns whether it did.
bool storeValues(const strtokenizer& tokens, int first, int count, double* out) {
    if (tokens.count_tokens() < first + count) return false;
    for (int k = 0; k < count; ++k) out[k] = tokenValue(tokens.token(first + k));
    return true;
}

}  // namespace

void readTavikContactTable(std::istream& in, TavikContactTable& table) {
    std::string line;
    readLine(in, line);  // header
    for (int block = 0; block < 6; ++block) {
        double (*values)[20][3] = block < 3 ? table.e : table.R0;
        const int cls = block % 3;
        int r = 0;
        while (in.good() && r < 20) {
            const strtokenizer tokens = nextLine(in, line);
            if (tokens.count_tokens() < 21) continue;
            for (int b = 0; b < 20; ++b) values[r][b][cls] = tokenValue(tokens.token(1 + b));
            ++r;
        }
        if (block < 5)
            for (int skip = 0; skip < 2; ++skip) readLine(in, line);
    }
}

template <class Table>
void readTavikBinTable(std::istream& in, Table& table) {
    constexpr int perLine = Table::ValuesPerLine;
    std::string line;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            readLine(in, line);  // label
            for (int first = 0; first < Table::Bins; first += perLine)
                storeValues(nextLine(in, line), 0, perLine, &table.v[a][b][first]);
        }
}

template void readTavikBinTable<TavikE13Table>(std::istream&, TavikE13Table&);
template void readTavikBinTable<TavikE14Table>(std::istream&, TavikE14Table&);
template void readTavikBinTable<TavikE15Table>(std::istream&, TavikE15Table&);

void readTavikProfileTable(std::istream& in, TavikProfileTable& table) {
    std::string line;
    double row[9];
    for (int t = 0; t < 20; ++t) {
        readLine(in, line);  // title
        for (int na = 0; na < 9; ++na) {
            for (int nm = 0; nm < 9; ++nm)
                if (storeValues(nextLine(in, line), 0, 9, row))
                    for (int np = 0; np < 9; ++np) table.V[na][nm][np][t] = row[np];
            readLine(in, line);  // separator
        }
        readLine(in, line);
    }
}

bool openTavikTable(const std::string& path, std::ifstream& in) {
    in = openInputFile(path);
    if (in) return true;
    std::cerr << path << ": cannot open the table; its energies stay 0" << std::endl;
    return false;
}
