// The example protein folded end to end: the tessarin program run from
// examples/ on its configuration (a short annealing schedule) writes two
// decoys of the whole chain, with sound geometry and labels, whose Cα RMSD
// to the native the superposition kit and TMscore (tm-align) agree on; the
// same seed writes the same decoys.
#include "ExampleTestUtil.h"

#include "structure/Superposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace exampletest;

namespace {

struct Decoy {
    std::string text;
    std::vector<std::string> labels;
    // residue number -> atom name -> position; residue number -> name
    std::map<int, std::map<std::string, BALL::TVector3<float>>> atoms;
    std::map<int, std::string> names;
};

Decoy readDecoy(const std::string& path) {
    Decoy d;
    d.text = slurp(path);
    std::istringstream in(d.text);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 26, "REMARK   3 SAMPLED LABELS ") == 0) {
            std::istringstream labels(line.substr(line.find(':') + 1));
            for (std::string label; labels >> label;) d.labels.push_back(label);
        }
        if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54) continue;
        std::istringstream name(line.substr(12, 4));
        std::string atom;
        name >> atom;
        const int residue = std::atoi(line.substr(22, 4).c_str());
        d.names[residue] = line.substr(17, 3);
        d.atoms[residue][atom] = BALL::TVector3<float>(std::strtof(line.substr(30, 8).c_str(), nullptr),
                                                      std::strtof(line.substr(38, 8).c_str(), nullptr),
                                                      std::strtof(line.substr(46, 8).c_str(), nullptr));
    }
    return d;
}

const char* const kThreeLetter = "ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER THR TRP TYR VAL";
const std::string kOneLetter = "ARNDCQEGHILKMFPSTWYV";

std::string threeLetter(char c) { return std::string(kThreeLetter + 4 * kOneLetter.find(c), 3); }

// Every decoy's final energy line "energy= E; HB=h; ..." of a run's log:
// E is finite and not 0, and check(line) holds. Returns how many there are.
template <class Check>
int forEachEnergyLine(const std::string& log, Check check) {
    int lines = 0;
    for (std::size_t at = log.find("energy= "); at != std::string::npos; at = log.find("energy= ", at + 1)) {
        if (at > 0 && log[at - 1] != '\n') continue;  // "new_energy=" and the like
        ++lines;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        const double e = std::atof(line.c_str() + 8);
        EXPECT_TRUE(std::isfinite(e) && e != 0.0) << line;
        check(line);
    }
    return lines;
}

// A scratch folder with the example's configurations (tessarin.conf, the
// Tavik terms' tessarin-tavik.conf, tessarin-dopex-bmk.conf and
// tessarin-dopepw.conf) shortened to
// 10 steps per temperature, removed at the end.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/tessarin-example-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
        std::ofstream(path + "/short.conf") << slurp(examples() + "tessarin.conf") << "\nANNEAL_STEPS = 10\n";
        std::ofstream(path + "/tavik-short.conf") << slurp(examples() + "tessarin-tavik.conf") << "\nANNEAL_STEPS = 10\n";
        std::ofstream(path + "/short2.conf") << slurp(examples() + "tessarin2.conf") << "\nANNEAL_STEPS = 10\n";
        std::ofstream(path + "/dopex-bmk-short.conf") << slurp(examples() + "tessarin-dopex-bmk.conf")
                                                      << "\nANNEAL_STEPS = 10\n";
        std::ofstream(path + "/dopepw-short.conf") << slurp(examples() + "tessarin-dopepw.conf")
                                                   << "\nANNEAL_STEPS = 10\n";
    }
    ~Scratch() {
        const std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Runs the search (by default the Metropolis search with annealing) from
    // examples/ into out<tag>/ with the configuration conf of the scratch
    // folder and the given program; returns the exit status.
    int fold(int seed, const std::string& tag, const std::string& conf = "short.conf",
             const std::string& program = TESSARIN_PROGRAM, const std::string& options = "-a MCMC -s 1") const {
        const std::string out = path + "/out" + tag;
        const std::string command = "mkdir -p '" + out + "' && cd '" + examples() + "' && '" + program + "' -r " +
                                    std::to_string(seed) + " " + options + " -f '" + path + "/" + conf +
                                    "' -n native/2sdf.pdb -o '" + out + "' 2sdf >'" + out + ".out' 2>'" + out +
                                    ".err'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> decoys(const std::string& tag) const {
        std::vector<std::string> names;
        const std::string out = path + "/out" + tag;
        if (DIR* d = opendir(out.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(out + "/" + n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // What the run wrote: on standard output, then on standard error; and on
    // standard output alone.
    std::string log(const std::string& tag) const { return output(tag) + slurp(path + "/out" + tag + ".err"); }
    std::string output(const std::string& tag) const { return slurp(path + "/out" + tag + ".out"); }

    std::string path;
};

double caRmsd(const std::vector<BALL::TVector3<float>>& a, const std::vector<BALL::TVector3<float>>& b) {
    std::vector<std::array<double, 3>> pa, pb;
    for (const auto& p : a) pa.push_back({p.x, p.y, p.z});
    for (const auto& p : b) pb.push_back({p.x, p.y, p.z});
    std::vector<double*> ra, rb;
    for (auto& p : pa) ra.push_back(p.data());
    for (auto& p : pb) rb.push_back(p.data());
    double rmsd = superposition::kNoResult;
    superposition::RMSD(ra.data(), rb.data(), static_cast<int>(ra.size()), &rmsd);
    return rmsd;
}

// (RMSD, TM-score) that TMscore reports for the decoy against the native;
// false when TMscore is not installed.
bool tmscore(const std::string& decoy, const std::string& native, double& rmsd, double& tm) {
    if (std::system("command -v TMscore >/dev/null 2>&1") != 0) return false;
    const std::string command = "TMscore '" + decoy + "' '" + native + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    rmsd = tm = -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line = buffer;
        if (line.compare(0, 29, "RMSD of  the common residues=") == 0) rmsd = std::atof(line.c_str() + 29);
        if (line.compare(0, 13, "TM-score    =") == 0) tm = std::atof(line.c_str() + 13);
    }
    pclose(pipe);
    return true;
}

// Decoys of the whole chain with its residues, full backbones, labels where
// the search puts them, sound geometry, and an RMSD to the native that
// TMscore agrees with.
void checkDecoys(const std::vector<std::string>& decoys) {
    const auto rows = pretagRows();
    const int n = static_cast<int>(rows.size());
    testing::internal::CaptureStderr();
    const int clusters = loadClusters().mNumCluster;
    testing::internal::GetCapturedStderr();
    std::vector<BALL::TVector3<float>> native;
    for (const std::string& line : lines(examples() + "native/2sdf.pdb"))
        if (line.compare(0, 6, "ATOM  ") == 0 && line.substr(12, 4) == " CA ")
            native.emplace_back(std::strtof(line.substr(30, 8).c_str(), nullptr),
                                std::strtof(line.substr(38, 8).c_str(), nullptr),
                                std::strtof(line.substr(46, 8).c_str(), nullptr));
    ASSERT_EQ(static_cast<int>(native.size()), n);

    for (const std::string& path : decoys) {
        SCOPED_TRACE(path);
        const Decoy d = readDecoy(path);
        ASSERT_EQ(static_cast<int>(d.atoms.size()), n);
        ASSERT_EQ(static_cast<int>(d.labels.size()), n);
        std::vector<BALL::TVector3<float>> trace;
        for (int i = 0; i < n; ++i) {
            const int residue = i + 1;
            ASSERT_EQ(d.atoms.count(residue), 1u) << residue;
            EXPECT_EQ(d.names.at(residue), threeLetter(rows[i][0][0])) << residue;
            const auto& atoms = d.atoms.at(residue);
            for (const char* name : {"N", "CA", "C", "O"}) EXPECT_EQ(atoms.count(name), 1u) << residue << name;
            if (rows[i][0] != "G") {
                EXPECT_EQ(atoms.count("CB"), 1u) << residue;
            }
            trace.push_back(atoms.at("CA"));
            // "d0" where the search puts it, a cluster of the set elsewhere.
            if (i < 2 || i == n - 1) {
                EXPECT_EQ(d.labels[i], "d0") << i;
            } else {
                ASSERT_EQ(d.labels[i][0], 'f') << i;
                const int k = std::atoi(d.labels[i].c_str() + 1);
                EXPECT_TRUE(k >= 0 && k < clusters && d.labels[i] == "f" + std::to_string(k)) << d.labels[i];
            }
        }
        // A chain of Cα steps near 3.8 Å without a clash below 4 Å between
        // residues two or more apart.
        for (int i = 0; i + 1 < n; ++i) EXPECT_NEAR((trace[i + 1] - trace[i]).getLength(), 3.8, 0.1) << i;
        for (int i = 0; i < n; ++i)
            for (int j = i + 2; j < n; ++j) EXPECT_GE((trace[j] - trace[i]).getLength(), 4.0) << i << " " << j;
        // N-Cα and Cα-C bonds of the rebuilt backbone.
        for (int i = 0; i < n; ++i) {
            const auto& atoms = d.atoms.at(i + 1);
            EXPECT_NEAR((atoms.at("N") - atoms.at("CA")).getLength(), 1.46, 0.15) << i;
            EXPECT_NEAR((atoms.at("C") - atoms.at("CA")).getLength(), 1.52, 0.15) << i;
        }

        const double rmsd = caRmsd(native, trace);
        EXPECT_TRUE(std::isfinite(rmsd) && rmsd > 0.5 && rmsd < 60) << rmsd;
        double tmRmsd, tm;
        if (tmscore(path, examples() + "native/2sdf.pdb", tmRmsd, tm)) {
            EXPECT_NEAR(tmRmsd, rmsd, 0.002);
            EXPECT_GT(tm, 0.0);
            EXPECT_LE(tm, 1.0);
        }
    }
}

TEST(ExampleFold, ShortAnnealedMetropolisRunWritesSoundDecoysOfTheWholeChain) {
    Scratch scratch;
    ASSERT_EQ(scratch.fold(5, "a"), 0) << scratch.log("a");
    const std::vector<std::string> decoys = scratch.decoys("a");
    ASSERT_EQ(decoys.size(), 2u) << scratch.log("a");
    checkDecoys(decoys);
}

TEST(ExampleFold, Tessarin2FoldsWithTheSecondOrderLabelModel) {
    Scratch scratch;
    ASSERT_EQ(scratch.fold(5, "a", "short2.conf", TESSARIN2_PROGRAM), 0) << scratch.log("a");
    const std::vector<std::string> decoys = scratch.decoys("a");
    ASSERT_EQ(decoys.size(), 2u) << scratch.log("a");
    checkDecoys(decoys);
    EXPECT_NE(scratch.log("a").find("Copy Vi\n"), std::string::npos);
    EXPECT_EQ(scratch.log("a").find("WARNING"), std::string::npos);

    // Posterior tables instead of a search: the example model has no pair id
    // 10302 (72 x 72 pairs), so position 0 draws from its own start pairs;
    // position 1 carries "d0" under the chain-end mark.
    ASSERT_EQ(scratch.fold(5, "p", "short2.conf", TESSARIN2_PROGRAM, "-p 1,30"), 0) << scratch.log("p");
    EXPECT_TRUE(scratch.decoys("p").empty());
    EXPECT_NE(scratch.log("p").find(" -- 1: \n\t1 2order: \n"), std::string::npos) << scratch.log("p");
    EXPECT_NE(scratch.log("p").find(" -- 30: \n"), std::string::npos);
    EXPECT_EQ(scratch.output("p").rfind("\nd0(", 0), 0u) << scratch.output("p");
}

TEST(ExampleFold, TheSameSeedWritesTheSameDecoys) {
    Scratch scratch;
    ASSERT_EQ(scratch.fold(9, "a"), 0) << scratch.log("a");
    ASSERT_EQ(scratch.fold(9, "b"), 0) << scratch.log("b");
    // Decoy names come from the random device: compare contents as sets.
    std::vector<std::string> a, b;
    for (const std::string& p : scratch.decoys("a")) a.push_back(slurp(p));
    for (const std::string& p : scratch.decoys("b")) b.push_back(slurp(p));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(a == b);
}

TEST(ExampleFold, TavikTermsRunToTheEnd) {
    Scratch scratch;
    ASSERT_EQ(scratch.fold(4, "t", "tavik-short.conf"), 0) << scratch.log("t");
    EXPECT_EQ(scratch.decoys("t").size(), 2u);
    const std::string log = scratch.log("t");
    // Every table is there, and the weighted sum is the terms' (the empty
    // energy of tessarin.conf stays 0).
    EXPECT_EQ(log.find("cannot open"), std::string::npos) << log.substr(0, 2000);
    for (const char* table : {"CA13.comm", "CA14h.comm", "CA15s.comm", "contact3.comm"})
        EXPECT_NE(log.find(std::string("./config/") + table), std::string::npos) << table;
    EXPECT_EQ(forEachEnergyLine(log, [](const std::string&) {}), 2);
}

// The weight lines of a run configuration of the example.
std::string weightLines(const std::string& conf) {
    std::string out;
    std::istringstream in(slurp(examples() + conf));
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 14, "ENERGY_WEIGHT_") == 0) out += line + "\n";
    return out;
}

TEST(ExampleFold, BasinDopeBurialAndTorsionTermsRunToTheEnd) {
    Scratch scratch;
    std::ofstream(scratch.path + "/three.conf") << slurp(examples() + "tessarin.conf") << "\nANNEAL_STEPS = 10\n"
                                                << weightLines("tessarin-dopeback.conf") << weightLines("tessarin-esp.conf")
                                                << weightLines("tessarin-tsp.conf");
    ASSERT_EQ(scratch.fold(6, "e", "three.conf"), 0) << scratch.log("e");
    EXPECT_EQ(scratch.decoys("e").size(), 2u);
    const std::string log = scratch.log("e");
    EXPECT_EQ(log.find("warning"), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("failed!"), std::string::npos) << log.substr(0, 2000);
    for (const char* table : {"dope-CB-back-other.par", "esp_dravin.par"})
        EXPECT_NE(log.find(std::string("./config/") + table), std::string::npos) << table;
    EXPECT_EQ(forEachEnergyLine(log, [](const std::string&) {}), 2);
}

// The dDFIRE term scores a whole search of the example with its shipped
// tables: both decoys are written and carry the term's energy.
TEST(ExampleFold, DdfireWeightScoresTheSearchToTheEnd) {
    Scratch scratch;
    std::ofstream(scratch.path + "/ddfire-short.conf") << slurp(examples() + "tessarin.conf")
                                                       << "\nANNEAL_STEPS = 10\nENERGY_WEIGHT_dDFIRE = 1\n";
    ASSERT_EQ(scratch.fold(3, "d", "ddfire-short.conf"), 0) << scratch.log("d");
    const std::vector<std::string> decoys = scratch.decoys("d");
    ASSERT_EQ(decoys.size(), 2u) << scratch.log("d");
    for (const std::string& path : decoys) {
        const std::string text = slurp(path);
        const std::size_t at = text.find("REMARK   2 Energy =");
        ASSERT_NE(at, std::string::npos) << path;
        const double energy = std::atof(text.c_str() + at + 19);
        EXPECT_TRUE(std::isfinite(energy) && energy != 0.0) << text.substr(at, 40);
    }
}

TEST(ExampleFold, MetropolisRunWithDopeXAndBmkWeightsRunsToTheEnd) {
    Scratch scratch;
    ASSERT_EQ(scratch.fold(4, "a", "dopex-bmk-short.conf"), 0) << scratch.log("a");
    EXPECT_EQ(scratch.decoys("a").size(), 2u) << scratch.log("a");
    // One energy line per decoy: "energy= E; HB=h; BMKPenalty=p ...". The
    // burial penalty is the hydrogen-bond term's side value reaching the
    // optimizer; the energy holds both terms.
    const std::string log = scratch.log("a");
    const int lines = forEachEnergyLine(log, [](const std::string& line) {
        const std::size_t penalty = line.find("BMKPenalty=");
        ASSERT_NE(penalty, std::string::npos) << line;
        EXPECT_GT(std::atof(line.c_str() + penalty + 11), 0.0) << line;
    });
    EXPECT_EQ(lines, 2) << log;
}

TEST(ExampleFold, MetropolisRunWithTheDopePWWeightRunsToTheEnd) {
    Scratch scratch;
    ASSERT_EQ(scratch.fold(5, "a", "dopepw-short.conf"), 0) << scratch.log("a");
    EXPECT_EQ(scratch.decoys("a").size(), 2u) << scratch.log("a");
    // One energy line per decoy, "energy= E; HB=h; ...": h is the pairwise
    // term's hydrogen-bond count, a whole number, reaching the optimizer.
    const std::string log = scratch.log("a");
    const int lines = forEachEnergyLine(log, [](const std::string& line) {
        const std::size_t hb = line.find("HB=");
        ASSERT_NE(hb, std::string::npos) << line;
        const double count = std::atof(line.c_str() + hb + 3);
        EXPECT_EQ(count, std::floor(count)) << line;
        EXPECT_GT(count, 0.0) << line;
    });
    EXPECT_EQ(lines, 2) << log;
}

}  // namespace
