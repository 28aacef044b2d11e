// The label model's loading and a few draws, as the optimizer makes them,
// for the targets that break one of the model's files and keep the others
// from the test fixtures.
#pragma once

#include "FuzzSupport.h"

#include "sampler/Vantrel.h"
#include "sampler/bCNFSampler.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fuzz {

// The protein of the sampler fixtures' pretag files.
const std::string kFixtureSequence = "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR";
const std::string kFixtureSS = "CEEEECCEEECCCCCCEECCHHHHHHHHHHHCCC";

// A CRF-path model folder in the scratch folder: option.txt, model.txt and
// templates.txt of a fixture, and the tagged pretag of the fixture protein.
inline std::string crfFolder(const std::string& fixture) {
    static const std::string dir = [&] {
        const ScratchDir& s = scratch();
        const std::string from = testData("sampler/models/" + fixture + "/");
        for (const char* name : {"option.txt", "model.txt", "templates.txt"}) s.copy(from + name, name);
        s.copy(testData("sampler/models/pretag-tagged/2drp1.pretag"), "2drp1.pretag");
        return s.path();
    }();
    return dir;
}

// InitSampler, Initialize with intervals 1 and 2, a whole draw, a segment
// draw and the path score.
inline void crfRun(const std::string& dir, const std::string& pretag) {
    for (int interval : {1, 2}) {
        guarded([&] {
            Vantrel v;
            if (v.InitSampler(dir, "option.txt", "templates.txt") != 0) return;
            if (v.Initialize(kFixtureSequence, kFixtureSS, pretag, interval, 0) != 0) return;
            srand48(7);
            std::vector<std::string> labels = v.Sample();
            labels.resize(kFixtureSequence.size(), labels.empty() ? std::string("d0") : labels.front());
            v.Sample(labels, 3, 12, interval > 1);
            v.calc_LSP(labels);
        });
    }
}

// Initialize4Sampler, then segment draws at the start, the middle and the
// end of the chain.
inline void gatedRun(const std::string& weights, const std::string& labels, const std::string& pretag, int order) {
    guarded([&] {
        bCNFSampler s;
        s.Initialize4Sampler(weights, labels, pretag, order);
        if (s.seq_length < 1 || s.labelMapI2S.empty()) return;
        srand48(7);
        std::vector<std::string> names(static_cast<std::size_t>(s.seq_length), s.labelMapI2S.back());
        const int last = s.seq_length - 1;
        for (const auto& segment : {std::make_pair(0, std::min(2, last)), std::make_pair(last / 2, last / 2),
                                    std::make_pair(std::max(0, last - 2), last)}) {
            guarded([&] { s.sample(names, segment.first, segment.second); });
        }
    });
}

}  // namespace fuzz
