#include "common/TableDamage.h"

#include "common/PrintableText.h"

#include <cmath>
#include <cstdlib>

namespace tabledamage {

std::string shown(std::string_view text) {
    const bool cut = text.size() > kShownCharacters;
    return printableText(std::string(text.substr(0, kShownCharacters))) + (cut ? "..." : "");
}

std::string quoted(std::string_view field) { return "\"" + shown(field) + "\""; }

std::string notANumber(std::string_view field, bool whole) {
    const std::string text(field);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) return quoted(field) + " is not a number";
    return quoted(field) + (std::isfinite(value) && whole ? " is not a whole number" : " is not a finite number");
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
