// Settings files of the statistical potentials: "key = value" lines read
// into a potential's fields through its key list. One reader serves every
// potential; a SettingsDialect holds what one potential's reader does
// differently (echo, where blanks are stripped).
#pragma once

#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

struct SettingsDialect {
    bool echo;         // write "key=value" to the log for every setting line
    bool stripLine;    // strip blanks from the line before the empty and comment tests
    bool stripFields;  // strip blanks from key and value (only spaces: tabs stay)
    // A last line without a line end is not a setting (one warning names it).
    bool lastLineNeedsLineEnd = false;
};

// DopeBeta: the reference form, which echoes its settings.
extern const SettingsDialect kEchoedSettings;
// DopeX, DopePW, the pairwise engine and the hydrogen-bond potential.
extern const SettingsDialect kQuietSettings;
// TSP1Energy: empty and comment tests on the raw line; key and value stripped.
extern const SettingsDialect kRawLineSettings;
// dDFIRE: nothing stripped, so keys match only written against "=".
extern const SettingsDialect kUnstrippedSettings;
// DopeBack: as dDFIRE, and a last line without a line end is not read.
extern const SettingsDialect kDopeBackSettings;

// A potential's keys, each bound to the field it sets, in the order they are
// tested. Fields outlive the key list; a setting overwrites its field at once.
class SettingsKeys {
public:
    // A number that is not all of its value (blanks around it aside: "30abc",
    // "abc", "12.5" or a whole number out of the int range for an integer) is
    // stored as read below, with one warning naming the place, the key and
    // the value.

    // true exactly for the value "yes"
    SettingsKeys& flag(std::string key, bool& field);
    // the leading decimal integer (strtol base 10, clamped to int); 0 without digits
    SettingsKeys& integer(std::string key, int& field);
    // the leading number (strtod); 0.0 without one
    SettingsKeys& real(std::string key, double& field);
    // the value as it stands
    SettingsKeys& text(std::string key, std::string& field);

    // Stores value into the field of the first key equal to key; false when
    // no key matches. A real that strtod reads as NaN or infinity would
    // poison every energy the potential gives: it is fatal, the message
    // prefixed by where (file and line).
    bool apply(const std::string& key, const std::string& value, const std::string& where, std::ostream& log) const;

private:
    struct Entry {
        std::string key;
        std::variant<bool*, int*, double*, std::string*> field;
    };
    std::vector<Entry> mEntries;
};

// Reads settings lines to the end of the stream (a last line without a line
// feed included, but where the dialect says otherwise). Malformed lines and
// unknown keys are skipped; only a real that is not a finite number fails
// (source names the stream).
void readPotentialSettings(std::istream& in, const SettingsKeys& keys, const SettingsDialect& dialect,
                           std::ostream& log, const std::string& source = "settings");

// The file form: a file that cannot be opened reads as empty, silently, and
// leaves every field as it was. Returns whether the file was read.
bool readPotentialSettingsFile(const std::string& path, const SettingsKeys& keys, const SettingsDialect& dialect,
                               std::ostream& log);

// The settings file's absence goes unsaid, but a default table name that
// does not open would read as a table the user misplaced. For a table path
// equal to its default: " (the default, since <settings> was not read)" or
// " (the default, since <settings> sets no <key>)"; empty for a path the
// settings named.
std::string defaultTableOrigin(const std::string& path, const std::string& defaultPath, const std::string& settings,
                               bool settingsRead, const std::string& key);
// A table path as a warning names it: an empty one as "".
std::string shownTablePath(const std::string& path);
