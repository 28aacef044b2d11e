/*
 * Writes the contact, binned-distance and contact-profile tables as text that the matching readers
 * can take back. The readers go by line position and token count, not by label text, so the number
 * of title, separator and blank lines written here is part of the format. Every row of numbers
 * passes through writeValues, which rounds to four decimals, so a table read back matches the
 * original only to that precision.
 */
#include "scoring/TavikTableWriters.h"

#include "common/ResidueCodes.h"

#include <cstdio>
#include <ostream>

namespace {

// Values as "%.4f", one blank before each; -0.0000 is written as 0.0000.
void writeValues(std::ostream& out, const double* values, int count) {
    char buf[64];
    for (int k = 0; k < count; ++k) {
        double v = values[k];
        if (v > -0.00005 && v < 0.00005) v = 0.0;
        // The blank is part of the format rather than of the field width, so a number wider than
        // nine characters still forms its own token.
        std::snprintf(buf, sizeof buf, " %9.4f", v);
        out << buf;
    }
    out << '\n';
}

}  // namespace

void writeTavikContactTable(std::ostream& out, const TavikContactTable& table, const std::string& header) {
    out << header << '\n';
    const char* const titles[6] = {"e, orientation class 0 (cos >= 0.5)",  "e, orientation class 1",
                                   "e, orientation class 2 (cos < -0.5)", "R0, orientation class 0 (cos >= 0.5)",
                                   "R0, orientation class 1",             "R0, orientation class 2 (cos < -0.5)"};
    for (int block = 0; block < 6; ++block) {
        // After each block the reader skips two lines unread: this blank line and the next title.
        if (block > 0) out << '\n';
        out << titles[block] << '\n' << ' ';
        // The column line holds 20 tokens, one fewer than the reader's minimum of 21 for a row, so
        // it is skipped as a short line.
        for (int b = 0; b < 20; ++b) out << "         " << kTavikOrder.letter(b);
        out << '\n';
        const double (*values)[20][3] = block < 3 ? table.e : table.R0;
        double row[20];
        for (int a = 0; a < 20; ++a) {
            // Block 4, for example, is R0 in class 1.
            for (int b = 0; b < 20; ++b) row[b] = values[a][b][block % 3];
            out << kTavikOrder.letter(a);
            writeValues(out, row, 20);
        }
    }
}

template <class Table>
void writeTavikBinTable(std::ostream& out, const Table& table, const std::string& note) {
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            out << kTavikOrder.letter(a) << ' ' << kTavikOrder.letter(b) << note << '\n';
            for (int first = 0; first < Table::Bins; first += Table::ValuesPerLine)
                writeValues(out, &table.v[a][b][first], Table::ValuesPerLine);
        }
}

// The template body is visible only here, so other sources can link just these three
// instantiations.
template void writeTavikBinTable<TavikE13Table>(std::ostream&, const TavikE13Table&, const std::string&);
template void writeTavikBinTable<TavikE14Table>(std::ostream&, const TavikE14Table&, const std::string&);
template void writeTavikBinTable<TavikE15Table>(std::ostream&, const TavikE15Table&, const std::string&);

void writeTavikProfileTable(std::ostream& out, const TavikProfileTable& table, const std::string& note) {
    double row[9];
    for (int t = 0; t < 20; ++t) {
        out << kTavikOrder.letter(t) << note << '\n';
        for (int na = 0; na < 9; ++na) {
            for (int nm = 0; nm < 9; ++nm) {
                // The type is the last index of V, so a line's nine values are not adjacent and
                // are gathered first.
                for (int np = 0; np < 9; ++np) row[np] = table.V[na][nm][np][t];
                writeValues(out, row, 9);
            }
            out << "# Na = " << na << '\n';
        }
        out << '\n';
    }
}
