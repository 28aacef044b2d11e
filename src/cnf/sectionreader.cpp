/*
 * Reads counted sections of a text file and ends the load at the first break in their structure. A
 * caller runs read_count, then read_record once per counted record, then read_separator. The
 * record count is not enforced directly: one read too many meets the separator, one too few leaves
 * a record where the separator belongs, and both fail. mRead serves the messages alone.
 */
#include "cnf/sectionreader.h"

#include "common/FatalError.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// Writers put 50 "#"; any line of "#" alone (blanks around it allowed) is
// taken as a separator, and no record of any section can look like one.
bool is_separator(const std::string& line) {
    const std::string::size_type first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] != '#') return false;
    const std::string::size_type last = line.find_last_not_of(" \t");
    // The first character after the "#" run must lie beyond the last nonblank one. " ## " gives 3
    // > 2 and passes, "# a" gives 1 against 2 and fails; without trailing blanks the search
    // returns npos, which passes.
    return line.find_first_not_of('#', first) > last;
}

std::string records(int n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

}  // namespace

sectionreader::sectionreader(std::istream& in, std::string source)
    : mIn(in), mSource(std::move(source)) {}

bool sectionreader::next(std::string& line) {
    if (!readLine(mIn, line)) return false;
    // A failed read does not advance mLine, so callers report end of file at mLine + 1.
    ++mLine;
    return true;
}

void sectionreader::fail(int line, const std::string& what) const {
    failInput(mSource + ":" + std::to_string(line), what);
}

int sectionreader::read_count(const char* section) {
    mSection = section;
    mCount = 0;
    mRead = 0;
    if (!next(mCountLine))
        fail(mLine + 1, "truncated model file: end of file before the " + mSection);
    mSectionLine = mLine;
    // Read as a C string: a NUL byte ends the line.
    const std::string_view text = mCountLine.c_str();
    std::size_t read = 0;
    const long count = leadingLong(text, &read);
    // "12 " passes, "12x" and "-1" fail. The upper bound is the largest 32-bit int, so the cast
    // below keeps the value.
    const bool ok = read != 0 && count >= 0 && count <= 2147483647L &&
                    text.find_first_not_of(" \t", read) == std::string_view::npos;
    if (!ok) fail(mLine, "the count line of the " + mSection + " is not a count: " + tabledamage::quoted(mCountLine));
    mCount = static_cast<int>(count);
    return mCount;
}

std::string sectionreader::read_record() {
    std::string line;
    if (!next(line))
        fail(mLine + 1, "truncated model file: end of file after " + std::to_string(mRead) + " of the " +
                            records(mCount) + " of the " + mSection);
    if (is_separator(line))
        fail(mLine, "the " + mSection + " ends after " + std::to_string(mRead) + " of its " + records(mCount));
    ++mRead;
    return line;
}

void sectionreader::read_separator() {
    std::string line;
    if (!next(line))
        fail(mLine + 1, "truncated model file: end of file before the separator line of the " + mSection);
    if (!is_separator(line))
        fail(mLine, "expected the separator line of the " + mSection + " after its " + records(mCount));
}

void write_separator(std::ostream& out) { out << std::string(50, '#') << "\n"; }
