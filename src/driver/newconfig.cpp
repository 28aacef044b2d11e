/*
 * Reads the run configuration into a map of texts and converts a value only when it is asked for.
 * Each line is split by parseLine and stored by ProcessOneLine; lines that do not hold a key and
 * one value are reported and skipped. The getValue overloads share find, so a key is looked up the
 * same way for each type, and they tell a missing key by returning 0.
 */
#include "driver/newconfig.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"
#include "driver/Constants.h"
#include "driver/EnergyTerms.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>

// Null until a run installs its Config, and null again once that run's objects are destroyed.
Config* config = nullptr;

void Config::configure() {
    Initialize();
    readConfiguration();
    PostProcess();
}

// An empty name or a file that does not open only warns and leaves mRead false; the caller has to
// ask wasRead to stop the run.
void Config::readConfiguration() {
    if (source.empty()) {
        std::cerr << "WARNING:the configuration file is empty!" << std::endl;
        return;
    }
    // A NUL byte is refused below naming its line, before any set-up.
    std::ifstream in = openInputFile(source, kLongestInputLine, NulBytes::LeftToReader);
    if (!in) {
        std::cerr << "WARNING: cannot open the configuration file " << source << " for read!" << std::endl;
        const std::string kind = notARegularFile(source);
        if (!kind.empty()) std::cerr << source << ": " << kind << ", not a configuration file" << std::endl;
        return;
    }
    readConfiguration(in);
}

void Config::readConfiguration(std::istream& in) { readConfiguration(in, std::cerr); }

void Config::readConfiguration(std::istream& in, std::ostream& log) {
    // Set before the first line is read, so an empty file counts as read.
    mRead = true;
    const std::string name = source.empty() ? std::string("the run configuration") : source;
    std::string line;
    for (int lineNo = 1; readLine(in, line); ++lineNo) {
        // Handed on as a C string, a line would end at a NUL byte, so
        // "5.3<NUL>91" would read 5.3 without a word; no text file holds one.
        if (line.find('\0') != std::string::npos)
            throw FatalError(tabledamage::refusal(name, lineNo, "a NUL byte in the line; not a text file"));
        std::size_t k = 0;
        while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k]))) ++k;
        if (k == line.size()) continue;
        const char c = line[k];
        // Only the first visible character can make a line a comment. A '#' further on is a token
        // like any other: "KEY = 1 # note" splits into four and is reported as having 3 values.
        if (c == '#' || c == '[' || c == '<') continue;
        if (const std::string* key = ProcessOneLine(line.c_str())) {
            // Stored and unused as any other key, but a misspelt weight
            // would leave its term off in silence.
            if (key->compare(0, STR_ENERGY_WEIGHT_PREFIX.size(), STR_ENERGY_WEIGHT_PREFIX) == 0 &&
                !namesEnergyTerm(*key))
                log << tabledamage::warning(name, lineNo,
                                            tabledamage::shown(*key) + " names no energy term; it is not used")
                    << std::endl;
            continue;
        }
        // Ignored as ever, but not in silence: "ENERGY_WEIGHT_BMK =" left a
        // term off and "KEY = 1 # note" a setting at its default unnoticed.
        strtokenizer tok(line.c_str(), " =\t\r\n");
        // The first token is the key, so "KEY =" gives 0 values, and a line such as "= =" has no
        // token at all and gives -1.
        const int values = tok.count_tokens() - 1;
        if (values < 0) {
            log << tabledamage::warning(name, lineNo, "a line of separators only; it is ignored") << std::endl;
            continue;
        }
        log << tabledamage::warning(name, lineNo,
                                    tabledamage::quoted(tok.token(0)) + " has " +
                                        (values == 0 ? std::string("no value") : std::to_string(values) + " values") +
                                        " (a line holds a key and one value); the line is ignored")
            << std::endl;
    }
}

int Config::parseLine(const char* line, std::string& paramName, std::string& paramValue) {
    // '=' separates just as a blank does: "KEY 5" and "KEY=5" read alike, and a value can hold
    // neither a blank nor '='.
    strtokenizer tok(line, " =\t\r\n");
    if (tok.count_tokens() != 2) return 0;
    paramName = tok.token(0);
    paramValue = tok.token(1);
    return 2;
}

const std::string* Config::ProcessOneLine(const char* line) {
    std::string name, value;
    if (parseLine(line, name, value) != 2) return nullptr;
    // A repeated key keeps its last value. The pointer returned is to the key inside the map,
    // which stays valid when other keys are added.
    const auto stored = configs.insert_or_assign(std::move(name), std::move(value)).first;
    return &stored->first;
}

// A value read from the file wins over a default of the same key. The pointer is into the map, so
// callers copy or convert the text at once.
const std::string* Config::find(const std::string& key) const {
    auto it = configs.find(key);
    if (it != configs.end()) return &it->second;
    it = default_configs.find(key);
    if (it != default_configs.end()) return &it->second;
    return nullptr;
}

int Config::getValue(const std::string& key, std::string* value) const {
    const std::string* text = find(key);
    if (!text) return 0;
    *value = *text;
    return 1;
}

// The result 1 says that the key is held, not that its text was a proper number.
int Config::getValue(const std::string& key, double* value) const {
    const std::string* text = find(key);
    if (!text) return 0;
    *value = leadingDouble(text->c_str());
    return 1;
}

int Config::getValue(const std::string& key, int* value) const {
    const std::string* text = find(key);
    if (!text) return 0;
    *value = static_cast<int>(leadingLong(text->c_str()));
    return 1;
}

int Config::getValue(const std::string& key, bool* value) const {
    const std::string* text = find(key);
    if (!text) return 0;
    if (*text == "true" || *text == "yes")
        *value = true;
    else if (*text == "false" || *text == "no")
        *value = false;
    return 1;
}

// Names the keys in the order given, as in "run.cfg: no value for A, B". The opening words are
// there even if no key is missing, so call it once a lookup has failed.
std::string Config::missingKeys(std::initializer_list<std::string> keys) const {
    std::string line = (source.empty() ? std::string("the run configuration") : source) + ": no value for";
    const char* separator = " ";
    for (const std::string& key : keys)
        if (!find(key)) {
            line += separator;
            line += key;
            separator = ", ";
        }
    return line;
}
