// Helpers of the end-to-end folding runs: a working directory as the fold
// fixtures expect it, the program runs, the run table and decoy checks.
#pragma once

#include "fold/DecoyCheck.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace foldrun {

const std::string kSequence = "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR";  // 2drp1

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string residueName(char c) {
    static const std::map<char, std::string> names = {
        {'A', "ALA"}, {'C', "CYS"}, {'D', "ASP"}, {'E', "GLU"}, {'F', "PHE"}, {'G', "GLY"}, {'H', "HIS"},
        {'I', "ILE"}, {'K', "LYS"}, {'L', "LEU"}, {'M', "MET"}, {'N', "ASN"}, {'P', "PRO"}, {'Q', "GLN"},
        {'R', "ARG"}, {'S', "SER"}, {'T', "THR"}, {'V', "VAL"}, {'W', "TRP"}, {'Y', "TYR"}};
    return names.at(c);
}

// A working directory as the fixtures expect it (data -> tests/data,
// config -> examples/config, out/), removed at the end.
class Work {
public:
    Work() {
        char pattern[] = "/tmp/tessarin-run-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
        const std::string data = TESSARIN_TEST_DATA;
        EXPECT_EQ(symlink(data.c_str(), (path + "/data").c_str()), 0);
        EXPECT_EQ(symlink((data + "/../../examples/config").c_str(), (path + "/config").c_str()), 0);
        EXPECT_EQ(mkdir((path + "/out").c_str(), 0755), 0);
    }
    ~Work() {
        const std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    struct Result {
        int status = -1;  // the exit status, -1 for a death by a signal
        int raw = -1;     // the wait status
        std::string out, err;
    };

    // Runs program with args (a shell word list) in the working directory.
    Result run(const std::string& program, const std::string& args) const {
        const std::string command = "cd '" + path + "' && exec '" + program + "' " + args + " > stdout.txt 2> stderr.txt";
        const int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.raw = raw;
        r.out = slurp(path + "/stdout.txt");
        r.err = slurp(path + "/stderr.txt");
        return r;
    }

    // The decoys in out/, by name.
    std::vector<std::string> decoys() const {
        std::vector<std::string> names;
        if (DIR* d = opendir((path + "/out").c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(path + "/out/" + n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void clearDecoys() const {
        for (const std::string& f : decoys()) unlink(f.c_str());
    }

    std::string path;
};

struct RunCase {
    const char* fixture;
    const char* options;  // besides -r, -f, -o and the protein
    bool thetaTau;
    std::size_t minDecoys, maxDecoys;
};

inline std::string describe(const RunCase& c) { return std::string(c.fixture) + " " + c.options; }

inline std::string commandLine(const RunCase& c, const std::string& seed = "7") {
    return "-r " + seed + " -f data/fold/" + c.fixture + "/tessarin.conf " + c.options + " -o out 2drp1";
}

// The checks of checkDecoy on a decoy's text; file names it in messages.
inline void checkDecoyText(const std::string& text, const std::string& file, bool thetaTau, const std::string& what) {
    const decoycheck::Decoy d = decoycheck::parse(text);
    EXPECT_EQ(d.error, "") << what << " " << file;
    ASSERT_EQ(d.ca.size(), kSequence.size()) << what << " " << file;
    for (std::size_t i = 0; i < kSequence.size(); ++i) EXPECT_EQ(d.caResidue[i], residueName(kSequence[i])) << i;
    EXPECT_EQ(decoycheck::clashes(d.ca), 0) << what << " " << file;
    for (const backbonegeometry::BondFault& f : backbonegeometry::bondFaults(d.backbone))
        ADD_FAILURE() << what << " " << file << ": " << f;
    // The Cα trace leaves a peptide plane's orientation open, so two carbonyl
    // O may meet; the first residue's N hangs off a virtual Cα extrapolated
    // before the chain, which the search's Cα clash rule never sees, so it may
    // meet a residue the chain folds back onto. Any other close contact is a
    // fault.
    for (const backbonegeometry::Contact& c : backbonegeometry::contacts(d.backbone)) {
        const bool firstN = c.i == 0 && c.a == "N";
        EXPECT_TRUE(c.a == "O" || c.b == "O" || firstN) << what << " " << file << ": " << c;
    }
    if (thetaTau) {
        EXPECT_TRUE(d.hasEnergy) << what;
        EXPECT_TRUE(d.hasShape) << what;
        ASSERT_TRUE(d.hasLabels) << what;
        ASSERT_EQ(d.labels.size(), kSequence.size()) << what;
        EXPECT_EQ(d.labels[0], "d0");
        EXPECT_EQ(d.labels[1], "d0");
        EXPECT_EQ(d.labels[kSequence.size() - 1], "d0");
        // Full residues: N, CA, C, O, and CB but for glycine (and the first N).
        EXPECT_GE(d.atoms, 4 * static_cast<int>(kSequence.size()));
    } else {
        EXPECT_GE(d.atoms, 4 * static_cast<int>(kSequence.size()));  // BALL's peptide: every heavy atom
    }
}

inline void checkDecoy(const std::string& file, bool thetaTau, const std::string& what) {
    checkDecoyText(slurp(file), file, thetaTau, what);
}

// Decoy contents of one run (names come from the random device), compared
// as a set; phi/psi decoys by their ATOM records, since BALL dates its header.
inline std::vector<std::string> contents(const Work& work, bool thetaTau) {
    std::vector<std::string> all;
    for (const std::string& f : work.decoys()) {
        std::string text = slurp(f);
        if (!thetaTau) {
            std::istringstream in(text);
            std::string line, atoms;
            while (std::getline(in, line))
                if (line.compare(0, 6, "ATOM  ") == 0) atoms += line + "\n";
            text = atoms;
        }
        all.push_back(text);
    }
    std::sort(all.begin(), all.end());
    return all;
}

// The fixtures register no energy term, so the energy is flat and every
// Metropolis move is accepted: without annealing such a run ends only at the
// search's cap of a million moves per decoy. That search is run by the driver
// tests (tests/driver/MetropolisTest.cpp) with scripted energies instead.
const RunCase kRuns[] = {
    {"gated-thetatau", "", true, 2, 2},
    {"gated-thetatau", "-a MCMC -s 1", true, 2, 2},
    {"gated-thetatau", "-a REMC", true, 1, 10},
    {"crf-thetatau", "", true, 2, 2},
    {"crf-thetatau", "-a MCMC -s 1", true, 2, 2},
    {"crf-thetatau", "-a REMC", true, 1, 10},
    {"gated-phipsi", "-m phipsi", false, 2, 2},
    {"gated-phipsi", "-m phipsi -a MCMC -s 1", false, 2, 2},
    {"crf-phipsi", "-m phipsi", false, 2, 2},
    {"crf-phipsi", "-m phipsi -a MCMC -s 1", false, 2, 2},
};

inline std::string caseName(const testing::TestParamInfo<RunCase>& info) {
    std::string name = std::string(info.param.fixture) + info.param.options;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

inline void PrintTo(const RunCase& c, std::ostream* os) { *os << describe(c); }

}  // namespace foldrun
