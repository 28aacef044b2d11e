/*
 * Parses a folds file into a vector in file order, whose last element is the open fold that takes
 * each run line. The file version only opens the path and passes it on as the source named in
 * errors.
 */
#include "WeightFolds.h"

#include "common/FatalError.h"
#include "common/TextInput.h"

#include <fstream>
#include <sstream>

std::vector<WeightFold> readWeightFolds(std::istream& in, const std::string& source) {
    std::vector<WeightFold> folds;
    // Spans all folds, so a run repeated inside one fold is refused just like one shared by two.
    std::set<std::string> named;
    std::string line;
    int lineNo = 0;
    while (readLine(in, line)) {
        // Counted before comments and empty lines are skipped, so the number matches the file.
        ++lineNo;
        std::istringstream words(line);
        std::string first, second, more;
        if (!(words >> first) || first[0] == '#') continue;
        const std::string where = source + ":" + std::to_string(lineNo);
        if (first == "fold") {
            if (!(words >> second) || (words >> more))
                failInput(where, "expected \"fold <tables folder>\", found \"" + line + "\"");
            folds.push_back({second, {}});
            continue;
        }
        if (words >> more) failInput(where, "expected one run name, found \"" + line + "\"");
        if (folds.empty()) failInput(where, "run " + first + " before the first \"fold\" line");
        if (!named.insert(first).second) failInput(where, "run " + first + " is in two folds");
        folds.back().runs.insert(first);
    }
    return folds;
}

std::vector<WeightFold> readWeightFoldsFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) failInput(path, "cannot open the folds file");
    return readWeightFolds(in, path);
}
