// Helpers of the driver tests: a scratch folder removed at the end, file
// writing, a configuration read from text, and an optimizer whose protected
// state a test may set and read.
#pragma once

#include "driver/PhiPsiOptimizer.h"
#include "driver/ThetaTauOptimizer.h"
#include "driver/newconfig.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace drivertest {

class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/tessarin-driver-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~ScratchDir() {
        for (const std::string& f : files()) unlink((path + "/" + f).c_str());
        rmdir(path.c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string write(const std::string& name, const std::string& text) const {
        const std::string p = path + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Every entry but . and .., hidden ones included.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(d);
        }
        return names;
    }

    std::string path;
};

inline Config configFrom(const std::string& text) {
    Config c;
    std::istringstream in(text);
    c.readConfiguration(in);
    return c;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens the protected state of the optimizers to the tests.
template <class Base>
class Open : public Base {
public:
    using Base::Base;
    using Base::fragNative;
    using Base::mBBQFile;
    using Base::mBestLabel;
    using Base::mBestStructure;
    using Base::mProteinName;
    using Base::mProteinSeq;
    using Base::mProteinSize;
    using Base::mPSPFile;
    using Base::mPSPSeq;
    using Base::mSecStruSeq;
    using Base::mSSConfidenceSeq;
    using Base::mStructure;
};

typedef Open<ConformationOptimizer> OpenBase;
typedef Open<ThetaTauOptimizer> OpenThetaTau;
typedef Open<PhiPsiOptimizer> OpenPhiPsi;

}  // namespace drivertest
