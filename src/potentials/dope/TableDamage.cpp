/*
 * Builds the message fragments that say why a table field was rejected, each quoting the field
 * through the same shortening and escaping helper.
 */
#include "potentials/dope/TableDamage.h"

#include "common/PrintableText.h"

#include <cmath>
#include <cstdlib>

namespace tabledamage {

std::string quoted(std::string_view field) {
    constexpr std::size_t kShown = 40;
    const bool cut = field.size() > kShown;
    return "\"" + printableText(std::string(field.substr(0, kShown))) + (cut ? "...\"" : "\"");
}

std::string notANumber(std::string_view field, bool whole) {
    const std::string text(field);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use, so "3.5x" leaves end before the x and
    // counts as no number.
    if (text.empty() || end != text.c_str() + text.size()) return quoted(field) + " is not a number";
    return quoted(field) + (std::isfinite(value) && whole ? " is not a whole number" : " is not a finite number");
}

std::string noLineEnd(std::string_view lastField) {
    return "no line end after the last value " + quoted(lastField) + ": the file may be cut short";
}

}  // namespace tabledamage
