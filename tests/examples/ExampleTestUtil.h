// Helpers of the tests on the example data (examples/): paths, whole-file
// reading, the run configuration's keys, the FB5 mean directions and the
// cluster a Cα step falls into under the chain builder's convention.
#pragma once

#include "structure/FB5Cluster.h"
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace exampletest {

inline std::string examples() { return std::string(TESSARIN_TEST_DATA) + "/../../examples/"; }

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> lines(const std::string& path) {
    std::istringstream in(slurp(path));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "key = value" lines of examples/tessarin.conf.
inline std::map<std::string, std::string> runConfiguration() {
    std::map<std::string, std::string> keys;
    for (const std::string& line : lines(examples() + "tessarin.conf")) {
        std::istringstream in(line);
        std::string key, equals, value;
        if (in >> key >> equals >> value && key[0] != '#' && equals == "=") keys[key] = value;
    }
    return keys;
}

// Pretag rows of the example protein: columns split at blanks.
inline std::vector<std::vector<std::string>> pretagRows() {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines(examples() + "protein/2sdf.pretag")) {
        std::istringstream in(line);
        std::vector<std::string> row;
        for (std::string token; in >> token;) row.push_back(token);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

inline FB5Cluster loadClusters() {
    std::ifstream in(examples() + "config/fb5_clusters.txt", std::ios::binary);
    return FB5Cluster(in, "examples/config/fb5_clusters.txt");
}

// The cluster whose mean direction, placed by the builder after p0, p1, p2 at
// the length |p3 - p2|, lands nearest p3: the label a residue with these Cα
// neighbours gets (the unit vector of the step p2 -> p3 in the frame of p0,
// p1, p2, as the moves draw it).
inline int nearestCluster(const FB5Cluster& clusters, const BALL::TVector3<float>& p0,
                          const BALL::TVector3<float>& p1, const BALL::TVector3<float>& p2,
                          const BALL::TVector3<float>& p3) {
    ThetaTauBuilder builder;
    int best = -1;
    double bestDistance = 0;
    for (int k = 0; k < clusters.mNumCluster; ++k) {
        const double* g = clusters.mCluster[k].gamma1;
        const BALL::TVector3<float> unitVector(static_cast<float>(g[0]), static_cast<float>(g[1]),
                                               static_cast<float>(g[2]));
        BALL::TVector3<float> placed;
        builder.build(unitVector, p0, p1, p2, placed, (p3 - p2).getLength());
        const double d = (placed - p3).getLength();
        if (best < 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace exampletest
