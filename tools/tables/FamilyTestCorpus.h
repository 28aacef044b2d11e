// A corpus of real chains for the table family tests: the Cα traces of
// backbone fixtures written as a corpus file into a scratch folder, whose
// "config" subfolder receives the tables (so a family's weight step finds
// them under ./config/ from the folder above), and the chains assembled as
// the tool assembles them.
#pragma once

#include "Corpus.h"
#include "TableFamily.h"

#include "structure/BackboneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

class FamilyTestCorpus {
public:
    explicit FamilyTestCorpus(const std::vector<std::string>& fixtures) {
        char pattern[] = "/tmp/tessarin-family-XXXXXX";
        mDir = mkdtemp(pattern);
        mkdir((mDir + "/config").c_str(), 0755);
        std::ofstream corpus(mDir + "/corpus.txt");
        for (const std::string& name : fixtures) {
            const auto fixture = bbqtest::readFixture(bbqtest::fixture(name));
            const std::string seq = bbqtest::sequenceOf(fixture);
            corpus << "chain " << name << " " << fixture.size() << "\n";
            for (std::size_t i = 0; i < fixture.size(); ++i) {
                const auto& ca = fixture[i].atoms.at("CA");
                corpus << seq[i] << " C " << ca[0] << " " << ca[1] << " " << ca[2] << "\n";
            }
        }
        corpus.close();
        testing::internal::CaptureStderr();
        mChains = readCorpusFile(mDir + "/corpus.txt");
        assembleCorpus(mChains, bbqtest::shippedConfig(""));
        testing::internal::GetCapturedStderr();
    }
    ~FamilyTestCorpus() { (void)std::system(("rm -rf '" + mDir + "'").c_str()); }

    // Runs a family into config/; returns its log and, in weights, what it
    // printed on standard output.
    std::string derive(void (*family)(const TableOptions&, std::ostream&), std::string* weights = nullptr) const {
        std::ostringstream log;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        family(TableOptions{mDir + "/corpus.txt", bbqtest::shippedConfig(""), mDir + "/config"}, log);
        testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        if (weights) *weights = out;
        return log.str();
    }

    std::string config(const std::string& name) const { return mDir + "/config/" + name; }
    const std::vector<CorpusChain>& chains() const { return mChains; }

private:
    std::string mDir;
    std::vector<CorpusChain> mChains;
};
