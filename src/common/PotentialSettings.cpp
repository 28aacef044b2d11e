/*
 * Turns settings text into assignments through pointers. A caller binds key names to its own
 * variables in a SettingsKeys list and passes it to readPotentialSettingsFile, which opens the
 * file and hands the stream to readPotentialSettings. That loop splits each line and calls apply,
 * where a Store visitor converts the value by the type of the bound field. Fields change while
 * lines are read, so a later line for the same key wins, and a fatal value stops the run with the
 * earlier settings already stored.
 */
#include "common/PotentialSettings.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/StringUtil.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

const SettingsDialect kEchoedSettings{true, true, true};
const SettingsDialect kQuietSettings{false, true, true};
const SettingsDialect kRawLineSettings{false, false, true};
const SettingsDialect kUnstrippedSettings{false, false, false};
const SettingsDialect kDopeBackSettings{false, false, false, true};

// Returning *this lets registrations be chained. A key registered twice keeps its first binding,
// since apply stops at the first match.
SettingsKeys& SettingsKeys::flag(std::string key, bool& field) {
    mEntries.push_back({std::move(key), &field});
    return *this;
}
SettingsKeys& SettingsKeys::integer(std::string key, int& field) {
    mEntries.push_back({std::move(key), &field});
    return *this;
}
SettingsKeys& SettingsKeys::real(std::string key, double& field) {
    mEntries.push_back({std::move(key), &field});
    return *this;
}
SettingsKeys& SettingsKeys::text(std::string key, std::string& field) {
    mEntries.push_back({std::move(key), &field});
    return *this;
}

namespace {

// With a 64-bit long, "3000000000" gives 2147483647 here, where a bare cast would wrap to
// -1294967296.
int leadingInteger(const std::string& value) {
    const long v = leadingLong(value);
    // strtol saturates at the long range; the fields are int.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Has one overload per pointer type of Entry::field, so std::visit picks the conversion. It holds
// only references and must not outlive the apply call that builds it.
struct Store {
    const std::string& key;
    const std::string& value;
    const std::string& where;
    std::ostream& log;
    void readInPart(const std::string& reads) const {
        log << where << ": warning: " << key << " = " << tabledamage::quoted(value)
            << " is not wholly a number; it reads as " << reads << std::endl;
    }
    // Any other text, "Yes" included, stores false without a warning.
    void operator()(bool* f) const { *f = value == "yes"; }
    void operator()(int* f) const {
        *f = leadingInteger(value);
        // "15.0" is whole and reads as all of it; "12.5" reads as 12.
        int whole;
        double number;
        // The second parse is tried only when the first fails. It accepts "15.0", whose value
        // equals the stored 15, but not "12.5" or a clamped number, which differ from *f and so
        // give the warning.
        if (!parseInt(unpadded(value), whole) && !(parseDouble(unpadded(value), number) && number == *f))
            readInPart(std::to_string(*f));
    }
    void operator()(double* f) const {
        const double v = leadingDouble(value);
        // Tested before the store, so a NaN or an infinity does not reach the field.
        if (!std::isfinite(v)) failInput(where, key + ": " + tabledamage::quoted(value) + " is not a finite number");
        *f = v;
        double whole;
        if (!parseDouble(unpadded(value), whole)) {
            // The stream shows six significant digits, so the warning may round a value the field
            // holds in full.
            std::ostringstream reads;
            reads << v;
            readInPart(reads.str());
        }
    }
    void operator()(std::string* f) const { *f = value; }
};

}  // namespace

bool SettingsKeys::apply(const std::string& key, const std::string& value, const std::string& where,
                         std::ostream& log) const {
    for (const Entry& e : mEntries) {
        if (e.key != key) continue;
        std::visit(Store{key, value, where, log}, e.field);
        return true;
    }
    return false;
}

void readPotentialSettings(std::istream& in, const SettingsKeys& keys, const SettingsDialect& dialect,
                           std::ostream& log, const std::string& source) {
    std::string line;
    int lineNo = 0;
    while (readLine(in, line)) {
        ++lineNo;
        // End of stream after a successful read means that no line feed closed this line.
        const bool unended = in.eof();
        if (dialect.stripLine) trim(line);
        // Without stripLine an indented "#" is not a comment: " # a=b" goes on as a setting with
        // the key " # a".
        if (line.empty() || line[0] == '#') continue;
        const strtokenizer tokens(line, "=");
        // Tokens after the second are ignored, so "a=b=c" stores "b".
        if (tokens.count_tokens() < 2) continue;
        std::string key = tokens.token(0);
        std::string value = tokens.token(1);
        if (dialect.stripFields) {
            trim(key);
            trim(value);
        }
        // Comes after the comment and token tests, so only a line that would have been a setting
        // is warned about, and before the echo, so the log does not show it as read.
        if (unended && dialect.lastLineNeedsLineEnd) {
            log << tabledamage::warning(source, lineNo,
                                        "no line end after the last line: its setting " + tabledamage::quoted(key) +
                                            " is not read")
                << std::endl;
            break;
        }
        if (dialect.echo) log << key << "=" << value << "\n";
        keys.apply(key, value, source + ":" + std::to_string(lineNo), log);
    }
    // The echoed lines end in "\n" without flushing; one flush at the end is enough.
    if (dialect.echo) log.flush();
}

bool readPotentialSettingsFile(const std::string& path, const SettingsKeys& keys, const SettingsDialect& dialect,
                               std::ostream& log) {
    std::ifstream in = openInputFile(path);
    if (!in) return false;
    readPotentialSettings(in, keys, dialect, log, path);
    return true;
}

std::string defaultTableOrigin(const std::string& path, const std::string& defaultPath, const std::string& settings,
                               bool settingsRead, const std::string& key) {
    // The paths are compared as text, so another spelling of the default path counts as named by
    // the settings.
    if (path != defaultPath) return "";
    return " (the default, since " + settings + (settingsRead ? " sets no " + key : std::string(" was not read")) +
           ")";
}

std::string shownTablePath(const std::string& path) { return path.empty() ? "\"\"" : path; }
