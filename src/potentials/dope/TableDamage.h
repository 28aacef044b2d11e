// What the table readers of the DOPE family say of a file that falls short
// of its format. Such a file is not used at all: its term runs as it does
// without the file, and one warning names the file, the line and what the
// file lacked, where a partly read table would change energies silently.
#pragma once

#include <string>
#include <string_view>

namespace tabledamage {

// A field as a message shows it: quoted, control bytes escaped, at most 40
// characters (random bytes make long fields).
std::string quoted(std::string_view field);
// Why a field is not the number its place needs: "\"x2\" is not a number";
// of what strtod reads, "\"nan\" is not a finite number" or, where a code
// belongs, "\"3.5\" is not a whole number".
std::string notANumber(std::string_view field, bool whole = false);
// A file whose last value runs into the end of the file, without a blank or
// a line end after it: cut there, a value or a whole record may be missing
// and the records left still read as complete.
std::string noLineEnd(std::string_view lastField);

}  // namespace tabledamage
