#include "structure/PhiPsiCluster.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iostream>

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

namespace {

// Room for every id of a sane file; a larger id would make the table itself
// the problem (one malformed line could ask for gigabytes).
const long kMaxClusterId = 1000000;

}  // namespace

PhiPsiCluster::PhiPsiCluster(const char* aFileName) {
    const std::string name = aFileName ? aFileName : "";
    std::ifstream in = openInputFile(name);
    if (!in) throw FatalError("ERROR: Can not find cluster file " + name);
    read(in, name, std::cerr);
}

PhiPsiCluster::PhiPsiCluster(std::istream& in, const std::string& source, std::ostream& log) {
    read(in, source, log);
}

const std::vector<double>& PhiPsiCluster::getClusters(int i) const {
    static const std::vector<double> kNoCluster;
    if (i < 0 || i >= static_cast<int>(mCluster.size())) return kNoCluster;
    return mCluster[i];
}

void PhiPsiCluster::read(std::istream& in, const std::string& source, std::ostream& log) {
    mCluster.assign(300, std::vector<double>());
    mNumCluster = 0;
    int largestId = INT_MIN;

    std::string line;
    int lineNumber = 0;
    while (readLine(in, line)) {
        ++lineNumber;
        strtokenizer tokens(line, " :,\r\t\n");
        const int n = tokens.count_tokens();
        if (n != 6 && n != 3) continue;

        // The leading number of each field: text that is no number reads as 0.
        const long id = leadingLong(tokens.token(0));
        if (id < 0 || id > kMaxClusterId) {
            log << tabledamage::at(source, lineNumber) << "cluster id " << tabledamage::shown(tokens.token(0))
                << " outside 0.." << kMaxClusterId << ", line skipped" << std::endl;
            continue;
        }
        largestId = std::max(largestId, static_cast<int>(id));
        if (id >= static_cast<long>(mCluster.size())) mCluster.resize(id + 1);

        std::vector<double> params;
        params.reserve(n - 1);
        for (int i = 1; i < n; ++i) params.push_back(leadingDouble(tokens.token(i)));
        mCluster[id] = std::move(params);
        ++mNumCluster;
    }
    // A file that opened but could not be read to its end.
    if (in.bad()) failInput(source, "cannot read the cluster file");

    // Labels address clusters 0 .. mNumCluster - 1, so every one of them needs
    // its line. Comparing the largest id with the count alone misses a gap
    // filled by a repeated id (0, 2, 2), hence the scan for empty entries.
    bool invalid = largestId != mNumCluster - 1;
    for (int i = 0; !invalid && i <= largestId; ++i) invalid = mCluster[i].empty();
    if (invalid) {
        log << "ERROR: Invalid content in the PhiPsi cluster file " << source << std::endl;
        log << "\tPossible reason: cluster IDs are not starting from 0 and not consecutive!"
            << std::endl;
    }
}
