/*
 * Reads the text layouts of the Tavik tables from a stream, line by line, and stops at the first
 * fault. Each reader wraps its stream in a TableLines, which numbers the lines, and keeps a
 * running count of stored values so that a file ending early can be reported with how far it got.
 * Cells are assigned by position alone: labels and titles are consumed but never compared with the
 * expected residue type. Cells stored before a fault stay in the table, so a caller has to act on
 * the returned fault.
 */
#include "scoring/TavikTables.h"

#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"
#include "common/TableDamage.h"

#include <fstream>
#include <iostream>

namespace {

constexpr int kContactValues = 6 * 20 * 20;
constexpr int kProfileValues = 9 * 9 * 9 * 20;

// The lines of a table file, counted for the messages.
class TableLines {
public:
    explicit TableLines(std::istream& in) : mIn(in) {}
    bool next(std::string& line) {
        if (!readLine(mIn, line)) return false;
        ++mLineNo;
        return true;
    }
    // A skipped line still counts towards the line number. Reaching the end here is no fault in
    // itself; the next read that needs a line reports it.
    void skip() {
        std::string line;
        next(line);
    }
    int lineNo() const { return mLineNo; }
    // Peeking consumes nothing, so the line count and the next read are unaffected.
    bool atEnd() { return mIn.peek() == std::char_traits<char>::eof(); }

private:
    std::istream& mIn;
    int mLineNo = 0;
};

TavikTableFault endedEarly(int held, int needed) {
    return {0, "holds " + std::to_string(held) + " of the " + std::to_string(needed) + " values the table needs"};
}

// Tokens first .. first + count - 1 of a line into out.
TavikTableFault storeValues(const strtokenizer& tokens, int first, int count, double* out, int lineNo) {
    // Tokens before the bad one are already in out when this returns a fault.
    for (int k = 0; k < count; ++k)
        if (!parseDouble(tokens.token(first + k), out[k])) return {lineNo, tabledamage::notANumber(tokens.token(first + k))};
    return {};
}

// The next line as a data line of count values; held counts the values
// stored so far, for the message of a file that ends early (a file cut
// inside its last line included).
TavikTableFault readDataLine(TableLines& lines, int count, double* out, int& held, int needed) {
    std::string line;
    if (!lines.next(line)) return endedEarly(held, needed);
    const strtokenizer tokens(line, " ");
    // This test must precede the next one: a short line with nothing after it is taken as a cut
    // file and reported by its value count, while a short line with more text behind it is
    // reported by its line number.
    if (tokens.count_tokens() < count && lines.atEnd()) return endedEarly(held, needed);
    if (tokens.count_tokens() < count)
        return {lines.lineNo(),
                "expected " + std::to_string(count) + " values, found " + std::to_string(tokens.count_tokens())};
    if (TavikTableFault fault = storeValues(tokens, 0, count, out, lines.lineNo())) return fault;
    held += count;
    return {};
}

}  // namespace

TavikTableFault readTavikContactTable(std::istream& in, TavikContactTable& table) {
    TableLines lines(in);
    lines.skip();  // header
    std::string line;
    int held = 0;
    for (int block = 0; block < 6; ++block) {
        double (*values)[20][3] = block < 3 ? table.e : table.R0;
        const int cls = block % 3;
        // r advances only when a row has been stored, so title and column lines do not use up a
        // row.
        for (int r = 0; r < 20;) {
            if (!lines.next(line)) return endedEarly(held, kContactValues);
            const strtokenizer tokens(line, " ");
            if (tokens.count_tokens() < 21) continue;
            // The row is parsed into a buffer first, so a line with a bad number leaves its 20
            // cells untouched. Token 0 is the label and is not checked.
            double row[20];
            if (TavikTableFault fault = storeValues(tokens, 1, 20, row, lines.lineNo())) return fault;
            for (int b = 0; b < 20; ++b) values[r][b][cls] = row[b];
            ++r;
            // A file that ends after three rows of the second block is reported as holding 460 of
            // the 2400 values.
            held += 20;
        }
        if (block < 5) {
            lines.skip();
            lines.skip();
        }
    }
    return {};
}

template <class Table>
TavikTableFault readTavikBinTable(std::istream& in, Table& table) {
    constexpr int perLine = Table::ValuesPerLine;
    // For TavikE14Table this is 400 * 24 = 9600 values, read as three lines of eight per pair.
    constexpr int needed = 400 * Table::Bins;
    TableLines lines(in);
    std::string line;
    int held = 0;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            if (!lines.next(line)) return endedEarly(held, needed);  // label
            for (int first = 0; first < Table::Bins; first += perLine)
                if (TavikTableFault fault = readDataLine(lines, perLine, &table.v[a][b][first], held, needed))
                    return fault;
        }
    return {};
}

template TavikTableFault readTavikBinTable<TavikE13Table>(std::istream&, TavikE13Table&);
template TavikTableFault readTavikBinTable<TavikE14Table>(std::istream&, TavikE14Table&);
template TavikTableFault readTavikBinTable<TavikE15Table>(std::istream&, TavikE15Table&);

TavikTableFault readTavikProfileTable(std::istream& in, TavikProfileTable& table) {
    TableLines lines(in);
    std::string line;
    double row[9];
    int held = 0;
    for (int t = 0; t < 20; ++t) {
        if (!lines.next(line)) return endedEarly(held, kProfileValues);  // title
        for (int na = 0; na < 9; ++na) {
            for (int nm = 0; nm < 9; ++nm) {
                if (TavikTableFault fault = readDataLine(lines, 9, row, held, kProfileValues)) return fault;
                for (int np = 0; np < 9; ++np) table.V[na][nm][np][t] = row[np];
            }
            lines.skip();  // separator
        }
        // After the last type this line may be absent, since skip ignores the end of the file.
        lines.skip();
    }
    return {};
}

bool openTavikTable(const std::string& path, std::ifstream& in) {
    in = openInputFile(path);
    if (in) return true;
    std::cerr << path << ": warning: cannot open the table; its energies stay 0" << std::endl;
    return false;
}

void warnTavikTableFault(const std::string& path, const TavikTableFault& fault) {
    std::cerr << tabledamage::warning(path, fault.line, fault.what + "; its energies stay 0") << std::endl;
}
