// quennel's merge of one protein's files: the input's first byte picks the
// file it replaces (profile, PSIPRED prediction, HMM, torsion labels,
// eight-state prediction or the property matrix), the rest is its content;
// the others are the test fixture's. Merged as a pretag and as labelled
// training rows, so rows of files that disagree in length meet.
#include "FuzzSupport.h"

#include "Merge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

namespace {

const std::array<const char*, 6> kFiles = {"data/PSP/2drp1.psp", "data/PSIPRED-SS/2drp1.ss2", "data/HMM/2drp1.hhm",
                                           "data/TRN/2drp1.tor", "data/q8_output/2drp1",      "p.p2.c.k.mat"};

std::string fixture(const std::string& relative) {
    std::ifstream in(fuzz::testData("quennel/" + relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The fixture's files under the scratch folder, which becomes the working
// directory (the property matrix is read from there).
const std::array<std::string, 6>& originals() {
    static const std::array<std::string, 6> files = [] {
        std::array<std::string, 6> f;
        const std::string root = fuzz::scratch().path();
        for (const char* dir : {"/data", "/data/PSP", "/data/PSIPRED-SS", "/data/HMM", "/data/TRN", "/data/q8_output",
                                "/data/Quennel", "/data/Merge"})
            mkdir((root + dir).c_str(), 0755);
        for (std::size_t i = 0; i < kFiles.size(); ++i) f[i] = fixture(kFiles[i]);
        if (chdir(root.c_str()) != 0) throw std::runtime_error("cannot enter the scratch folder");
        return f;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    if (size == 0) return 0;
    const auto& files = originals();
    const std::size_t replaced = data[0] % kFiles.size();
    for (std::size_t i = 0; i < kFiles.size(); ++i)
        fuzz::scratch().write(kFiles[i], i == replaced ? fuzz::text(data + 1, size - 1) : files[i]);

    const std::vector<std::string> list = {"2drp1"};
    MergeSettings pretag;
    pretag.dataDir = fuzz::scratch().path() + "/data/";
    pretag.ssMode = 1;
    pretag.addNeff = true;
    pretag.properties = true;
    MergeSettings labelled = pretag;
    labelled.ssMode = 2;
    labelled.scoreMatrix = true;
    labelled.labelColumn = 1;
    for (const MergeSettings* settings : {&pretag, &labelled}) {
        fuzz::guarded([&] {
            std::ostringstream training;
            Merge(list, &training, 0, 1, *settings, fuzz::null(), fuzz::null());
        });
    }
    return 0;
}
