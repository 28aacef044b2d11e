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
    // One row for each of the twenty amino-acid types.
    static constexpr int kNeededRows = 20;

    // Tokens separated by white space, three to a row from row 0 on (line
    // breaks mean nothing); a token converts as its leading decimal integer
    // (what strtod reads as nan, inf or 1e300 too: 0, 0, 1). Stops after row
    // 20; a final incomplete triple is dropped. A list that falls short of
    // the twenty rows, a token that is not a number, or no line end after
    // the last value leaves every row 0, as a file that cannot be opened
    // does, with one warning naming source and line to log. Returns whether
    // the rows are the file's.
    bool read(std::istream& in, const std::string& source, std::ostream& log);
    // The file form: a file that cannot be opened leaves every row 0, with
    // one warning.
    // origin follows "cannot open the ESP triple list" in that warning.
    bool readFile(const std::string& path, std::ostream& log, const std::string& origin = "");
    // Both with messages to standard error (the stream form naming its
    // source "ESP triple list").
    bool read(std::istream& in);
    bool readFile(const std::string& path);

    // Column of the row of a one-letter residue code; 0 for any letter
    // outside the twenty (B, J, O, U, X, Z, lower case, ...) or column
    // outside 0..2.
    int at(char letter, int column) const;

    int values[kRows * kColumns] = {};
};
