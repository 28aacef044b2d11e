// Writers of the Tavik table layouts that the readers of TavikTables.h take
// back: label and title lines name the residue types and carry a note (the
// readers ignore them); values are written with four decimals.
#pragma once

#include "scoring/TavikTables.h"

#include <iosfwd>
#include <string>

// header is the file's first line; each block gets a title and a column line.
void writeTavikContactTable(std::ostream& out, const TavikContactTable& table, const std::string& header);
// Each pair's label line is "<a> <b>" followed by note.
template <class Table>
void writeTavikBinTable(std::ostream& out, const Table& table, const std::string& note);
// Each type's title line is "<t>" followed by note.
void writeTavikProfileTable(std::ostream& out, const TavikProfileTable& table, const std::string& note);
