/*
 * Picks the template words out of a feature-template stream and reads the integers inside them;
 * the caller's kinds string selects lines by their first letter, as "UB" does for TaggedData.
 */
#include "sampler/TemplateFile.h"

#include "common/NumberText.h"
#include "common/TextInput.h"

#include <cctype>
#include <climits>
#include <iostream>

std::vector<std::string> readTemplateWords(std::istream& in, const std::string& kinds) {
    std::vector<std::string> words;
    std::string line;
    while (readLine(in, line)) {
        if (line.empty()) continue;
        // std::isspace is undefined for negative char values, hence the cast.
        const unsigned char first = static_cast<unsigned char>(line[0]);
        if (first == '#' || std::isspace(first)) continue;
        if (kinds.find(static_cast<char>(first)) == std::string::npos) continue;
        std::string::size_type stop = 0;
        while (stop < line.size() && !std::isspace(static_cast<unsigned char>(line[stop]))) ++stop;
        // Text after the word is dropped: "U01:(0,0) note" gives "U01:(0,0)".
        words.push_back(line.substr(0, stop));
    }
    std::cerr << words.size() << " feature templates received!" << std::endl;
    return words;
}

int leadingInt(const std::string& text) {
    const long value = leadingLong(text);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
