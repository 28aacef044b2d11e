// Profile lines as the driver cuts them from a ".psp" file (20 percentages
// in 4-character columns), varied from residue to residue, for the terms
// that read a profile in the contract test and the benchmark.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> syntheticProfileLines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        std::string line;
        for (int c = 0; c < 20; ++c) {
            const std::string v = std::to_string((i * 7 + c * 11) % 31);
            line += std::string(4 - v.size(), ' ') + v;
        }
        lines.push_back(line);
    }
    return lines;
}
