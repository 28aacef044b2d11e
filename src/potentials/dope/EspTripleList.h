// The ESP triple list: three integers per amino-acid type, rows in the one-
// letter order A R N D C Q E G H I L K M F P S T W Y V (21 rows of room).
// The context-dependent DOPE term reads a type's burial threshold, whether
// it buries its neighbours, and the weight it adds to a burial count.
#pragma once

#include <iosfwd>
#include <string>

class EspTripleList {
public:
    static constexpr int kRows = 21;
    static constexpr int kColumns = 3;

    // Tokens separated by white space, three to a row from row 0 on (line
    // breaks mean nothing); a token converts as its leading decimal integer
    // (0 without one). Stops at the end or after row 20; rows not supplied
    // are 0, and a final incomplete triple is dropped. Returns the rows read.
    int read(std::istream& in);
    // The file form: a file that cannot be opened leaves every row 0 and
    // gives false.
    bool readFile(const std::string& path);

    // Column of the row of a one-letter residue code; 0 for any letter
    // outside the twenty (B, J, O, U, X, Z, lower case, ...) or column
    // outside 0..2.
    int at(char letter, int column) const;

    int values[kRows * kColumns] = {};
};
