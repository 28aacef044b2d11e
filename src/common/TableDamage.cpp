/*
 * Builds the wording of messages about damaged input: a field is cut, escaped and quoted, a reason
 * is chosen for a rejected number, and the whole is put behind a source and line prefix. The
 * functions share no state and return new strings, so a reason from one of them can be passed as
 * the what of warning or refusal.
 */
#include "common/TableDamage.h"

#include "common/NumberText.h"
#include "common/PrintableText.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace tabledamage {

std::string shown(std::string_view text) {
    const bool cut = text.size() > kShownCharacters;
    // The cut counts raw characters and comes before the escaping, so a field of control bytes can
    // show longer than the limit. A field of 61 characters loses one and gets the dots, one of 60
    // is shown whole.
    return printableText(std::string(text.substr(0, kShownCharacters))) + (cut ? "..." : "");
}

std::string quoted(std::string_view field) { return "\"" + shown(field) + "\""; }

std::string notANumber(std::string_view field, bool whole) {
    // Each test relies on those before it: trunc sees only a finite value, and the int range only
    // a whole one. With whole set, "3.5" stops at the trunc test and "1e10" at the range.
    if (!isNumberText(field)) return quoted(field) + " is not a number";
    const double value = std::strtod(std::string(field).c_str(), nullptr);
    if (!std::isfinite(value)) return quoted(field) + " is not a finite number";
    if (!whole) return quoted(field) + " is out of the range of a double";
    if (value != std::trunc(value)) return quoted(field) + " is not a whole number";
    if (value < INT_MIN || value > INT_MAX) return quoted(field) + " is out of the range of an int";
    return quoted(field) + " is not written as a whole number";
}

std::string notAFloat(std::string_view field) {
    double value;
    if (!parseDouble(field, value)) return notANumber(field);
    return quoted(field) + " is out of the range of a float";
}

std::string noLineEnd(std::string_view lastField) {
    return "no line end after the last value " + quoted(lastField) + ": the file may be cut short";
}

std::string at(const std::string& source, int line) {
    return source + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
}

std::string warning(const std::string& source, int line, const std::string& what) {
    return at(source, line) + "warning: " + what;
}

std::string refusal(const std::string& source, int line, const std::string& what) { return at(source, line) + what; }

}  // namespace tabledamage
