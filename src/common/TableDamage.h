// How every reader of a table, settings or input file speaks of damage: a
// bad field quoted one way, and one line form naming the file and the line,
// "file:line: warning: what" for input that is used without it and
// "file:line: what" for input that is refused.
#pragma once

#include <string>
#include <string_view>

namespace tabledamage {

// Where a reader found its input at fault and what was wrong; empty (false)
// for input that is whole.
struct Fault {
    int line = 0;      // the line at fault; 0 for the file as a whole
    std::string what;  // e.g. "holds 1296 of the 2400 values the table needs"
    explicit operator bool() const { return !what.empty(); }
};

// The most characters of a field a message shows (random bytes make long
// fields); the rest is replaced by "...".
constexpr std::size_t kShownCharacters = 60;

// Text as a message shows it: control bytes escaped, cut at
// kShownCharacters.
std::string shown(std::string_view text);
// A field as a message shows it: quoted, control bytes escaped, cut at
// kShownCharacters.
std::string quoted(std::string_view field);
// Why a field is not the number its place needs: "\"x2\" is not a number";
// of what strtod reads, "\"nan\" is not a finite number" or, where a code
// belongs, "\"3.5\" is not a whole number" or "\"1e10\" is out of the range
// of an int".
std::string notANumber(std::string_view field, bool whole = false);
// As notANumber for a float field: "\"1e308\" is out of the range of a float".
std::string notAFloat(std::string_view field);
// A file whose last value runs into the end of the file, without a blank or
// a line end after it: cut there, a value or a whole record may be missing
// and the records left still read as complete.
std::string noLineEnd(std::string_view lastField);

// "source:line: " (or "source: " for line 0): where a message is about.
std::string at(const std::string& source, int line);
// The line of input used without what was wrong: "source:line: warning: what".
std::string warning(const std::string& source, int line, const std::string& what);
// The line of input refused: "source:line: what".
std::string refusal(const std::string& source, int line, const std::string& what);

}  // namespace tabledamage
