/*
 * Reads a white-space separated list of integers into a fixed table of three columns and looks
 * entries up by residue letter. Reading is all or nothing: a list that fails a check is set back
 * to zeros with one warning, so at() never serves part of a rejected list. readFile opens the file
 * and passes it to read, and the short forms log to standard error.
 */
#include "potentials/dope/EspTripleList.h"

#include "common/FieldReader.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/PotentialSettings.h"
#include "common/ResidueCodes.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>

bool EspTripleList::read(std::istream& in, const std::string& source, std::ostream& log) {
    // Clearing first leaves the spare last row at 0 when the list has only twenty, and removes an
    // earlier list.
    std::fill(values, values + kRows * kColumns, 0);
    auto unusable = [&](int line, const std::string& what) {
        std::fill(values, values + kRows * kColumns, 0);
        log << tabledamage::warning(source, line, what + "; every entry is 0") << std::endl;
        return false;
    };
    FieldReader fields(in);
    std::string token;
    int taken = 0;
    std::size_t lastEnd = 0;
    int lastLine = 0;
    while (taken < kRows * kColumns && fields.next(token)) {
        int code;
        if (!parseInt(token, code)) return unusable(fields.lineNo(), tabledamage::notANumber(token, true));
        values[taken++] = code;
        lastEnd = fields.consumed();
        lastLine = fields.lineNo();
    }
    // Division drops an incomplete triple: 61 values make 20 rows and the 61st is zeroed, while 59
    // make 19 rows and the list is refused.
    const int rows = taken / kColumns;
    std::fill(values + rows * kColumns, values + taken, 0);
    if (rows < kNeededRows)
        return unusable(0, "holds " + std::to_string(rows) + " of the " + std::to_string(kNeededRows) +
                               " rows the list needs");
    // Only when the input ran out is the end of the last value its end.
    if (taken % kColumns == 0 && taken < kRows * kColumns && lastEnd == fields.consumed())
        return unusable(lastLine, tabledamage::noLineEnd(token));
    return true;
}

bool EspTripleList::readFile(const std::string& path, std::ostream& log, const std::string& origin) {
    std::ifstream in = openInputFile(path);
    if (!in) {
        std::fill(values, values + kRows * kColumns, 0);
        log << shownTablePath(path) << ": warning: cannot open the ESP triple list" << origin << "; every entry is 0"
            << std::endl;
        return false;
    }
    return read(in, path, log);
}

bool EspTripleList::read(std::istream& in) { return read(in, "ESP triple list", std::cerr); }

bool EspTripleList::readFile(const std::string& path) { return readFile(path, std::cerr); }

int EspTripleList::at(char letter, int column) const {
    const int code = kDopeOrder.code(letter);
    if (code < 0 || column < 0 || column >= kColumns) return 0;
    // Rows lie one after another: code 4, column 2 is values[14].
    return values[code * kColumns + column];
}
