// Tables of the Tavik Cα contact potentials and their text readers: the
// residue-pair contact table (energy and contact distance per orientation
// class, "contact3.comm"), the binned Cα(i)–Cα(i+k) distance tables ("CA13",
// "CA14*", "CA15*") and the contact-profile table ("contact_profile.comm").
// Residue types follow the Tavik order G A S C V T I P M D N L K E Q R H F Y W.
#pragma once

#include "common/TableDamage.h"

#include <iosfwd>
#include <string>

// Contact energy e and contact distance R0 of residue types (a, b), the
// residue nearer the N-terminus first, in orientation class k.
struct TavikContactTable {
    double e[20][20][3] = {};
    double R0[20][20][3] = {};
};

// A binned energy of residue types (a, b): Bins bins per pair, written in the
// file as one label line and Bins / PerLine data lines of PerLine numbers.
template <int BinCount, int PerLine>
struct TavikBinTable {
    static constexpr int Bins = BinCount;
    static constexpr int ValuesPerLine = PerLine;
    double v[20][20][BinCount] = {};
};

typedef TavikBinTable<2, 2> TavikE13Table;    // Cα(i)–Cα(i+2): below 6.03 Å, from 6.03 Å
typedef TavikBinTable<24, 8> TavikE14Table;   // Cα(i)–Cα(i+3), signed by handedness
typedef TavikBinTable<16, 8> TavikE15Table;   // Cα(i)–Cα(i+4)

// Contact-profile energy V[Na][Nm][Np][t]: a residue of type t with Na, Nm
// and Np contacts in orientation classes 2, 1 and 0.
struct TavikProfileTable {
    double V[9][9][9][20] = {};
};

// A file that falls short of its layout: the first value that is not a
// number, a data line with too few values, or the end of the file before the
// last value. Empty when the file held every value its layout needs.
using TavikTableFault = tabledamage::Fault;

// The readers fill what the stream supplies and leave every other cell as it
// was; they return the first fault, and stop there. A token is a maximal run
// of non-blank characters; a token that is not wholly a finite number
// ("5abc", "1,5", and "nan" or "inf", which would make every energy that
// reads them NaN) is a fault. Tokens past a line's values are ignored rather
// than spilled into the next cells. A last line without a line end is read.

// A header line, then six blocks of 20 rows (e classes 0-2, R0 classes 0-2);
// a row is a line of at least 21 tokens (a label and 20 values), shorter
// lines inside a block are skipped, and two lines follow each of the first
// five blocks unread.
TavikTableFault readTavikContactTable(std::istream& in, TavikContactTable& table);

// 400 pairs in type order, a outer and b inner: a label line, then the data lines.
template <class Table>
TavikTableFault readTavikBinTable(std::istream& in, Table& table);

// For each type: a title line, nine blocks (Na = 0..8) of nine data lines
// (Nm = 0..8, nine values Np = 0..8) and a separator, then one more line.
TavikTableFault readTavikProfileTable(std::istream& in, TavikProfileTable& table);

// Opens path for one of the readers above. False, after one warning on
// standard error naming the file, when it cannot be opened: the table then
// keeps its content.
bool openTavikTable(const std::string& path, std::ifstream& in);

// The warning for a file the reader found at fault, in the words of the
// file that cannot be opened: "<path>[:<line>]: warning: <what>; its
// energies stay 0".
void warnTavikTableFault(const std::string& path, const TavikTableFault& fault);
