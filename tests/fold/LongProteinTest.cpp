// A protein of 3,000 residues folded with the example's configuration and
// its annealed Metropolis search: the run goes to its end and writes two
// complete decoys. Labelled slow (minutes); it prints the run's time and
// peak memory.
#include "fold/FoldRunUtil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/time.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using foldrun::slurp;

const std::string kExamples = std::string(TESSARIN_TEST_DATA) + "/../../examples";

// The lines of text that are not empty.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// s repeated to n characters (or n lines of rows).
std::string repeated(const std::string& s, std::size_t n) {
    std::string out;
    while (out.size() < n) out += s;
    return out.substr(0, n);
}

TEST(LongProtein, ThreeThousandResiduesFoldWithTheExampleConfiguration) {
    const std::size_t n = 3000;
    // The example protein's inputs, repeated.
    const std::string seq = repeated(lines(slurp(kExamples + "/protein/2sdf.seq"))[1], n);
    const std::string ss = repeated(lines(slurp(kExamples + "/protein/2sdf.newss"))[1], n);
    const std::vector<std::string> rows = lines(slurp(kExamples + "/protein/2sdf.pretag"));
    ASSERT_EQ(rows.size(), 67u);

    foldrun::Work work;
    const std::string in = work.path + "/in";
    ASSERT_EQ(mkdir(in.c_str(), 0755), 0);
    std::ofstream(in + "/long.seq") << ">long\n" << seq << "\n";
    std::ofstream(in + "/long.newss") << ">long\n" << ss << "\n";
    std::ofstream(in + "/long.horiz") << "Conf: " << std::string(n, '9') << "\nPred: " << ss << "\n  AA: " << seq
                                      << "\n";
    {
        std::ofstream pretag(in + "/long.pretag");
        for (std::size_t i = 0; i < n; ++i) pretag << rows[i % rows.size()] << "\n";
        pretag << "\n";
    }
    // The example's configuration with the protein's folder in place of its own.
    std::string conf;
    for (const std::string& line : lines(slurp(kExamples + "/tessarin.conf"))) {
        if (line.rfind("SeqPath", 0) == 0 || line.rfind("SSPath", 0) == 0 || line.rfind("PretagPath", 0) == 0)
            conf += line.substr(0, line.find(' ')) + " = " + in + "\n";
        else
            conf += line + "\n";
    }
    std::ofstream(work.path + "/long.conf") << conf;

    // Run from the example folder, as examples/run.sh does.
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "cd '" + kExamples + "' && exec '" + TESSARIN_PROGRAM + "' -r 1 -a MCMC -s 1 -f '" +
                                work.path + "/long.conf' -o '" + work.path + "/out' long > '" + work.path +
                                "/stdout.txt' 2> '" + work.path + "/stderr.txt'";
    const int raw = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("3000 residues, -a MCMC -s: %.0f s, peak memory %ld MB\n", seconds, usage.ru_maxrss / 1024);
    RecordProperty("seconds", static_cast<int>(seconds));
    RecordProperty("peak_rss_mb", static_cast<int>(usage.ru_maxrss / 1024));

    const std::string err = slurp(work.path + "/stderr.txt");
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << err.substr(err.size() > 2000 ? err.size() - 2000 : 0);
    const std::vector<std::string> decoys = work.decoys();
    ASSERT_EQ(decoys.size(), 2u);
    for (const std::string& f : decoys) {
        const decoycheck::Decoy d = decoycheck::parse(slurp(f));
        EXPECT_EQ(d.error, "") << f;
        EXPECT_EQ(d.ca.size(), n) << f;
        EXPECT_EQ(decoycheck::clashes(d.ca), 0) << f;
    }
}

}  // namespace
