// A decoy goes back in: the example folded, one of its decoys refined with a
// segment file, the refined model merged onto that decoy, each step run in
// one run folder (links to examples/, as scripts/prepare_protein.py makes it)
// and reading what the step before wrote. Each step's energy line is checked
// for the measure its search writes: under the radius-only configuration the
// weighted energy is 0 and the main term is the radius: the squared Cα–Cα
// distances of all pairs over N(N-1), under its square root.
#include "ExampleTestUtil.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace exampletest;

namespace {

const int kResidues = 67;
// The segment file marks residues 20-24 and 60-66 (from 0) for resampling.
const int kLastKept = 60;

class RunFolder {
public:
    RunFolder() {
        char pattern[] = "/tmp/tessarin-roundtrip-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
        for (const char* shared : {"config", "model", "protein"})
            EXPECT_EQ(symlink((examples() + shared).c_str(), (path + "/" + shared).c_str()), 0) << shared;
        const std::string conf = slurp(examples() + "tessarin.conf") + "\nANNEAL_STEPS = 10\n";
        std::ofstream(path + "/short.conf") << conf;
        // The refinement divides the start temperature by 40: 500 then.
        std::ofstream(path + "/refine.conf") << conf << "START_TEMPERATION = 20000\n";
        const std::string sequence = lines(examples() + "protein/2sdf.seq").at(1);
        std::string marked = sequence;
        marked.replace(20, 5, 5, '-');
        marked.replace(60, 7, 7, '-');
        std::ofstream(path + "/seg.pir") << ">P1;2sdf\nstructure:2sdf\n" << marked << "*\n";
        // Residues 30-33 alone: all inside the block the merge copies.
        std::string inner = sequence;
        inner.replace(30, 4, 4, '-');
        std::ofstream(path + "/inner.pir") << ">P1;2sdf\nstructure:2sdf\n" << inner << "*\n";
    }
    ~RunFolder() {
        const std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Runs tessarin with args in the folder; the exit status, and what it wrote on standard error.
    int run(const std::string& args, std::string& log) const {
        const std::string command = "cd '" + path + "' && '" TESSARIN_PROGRAM "' " + args + " >/dev/null 2>log.txt";
        const int status = std::system(command.c_str());
        log = slurp(path + "/log.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Names of the decoys of 2sdf in a subfolder ("" for the folder itself).
    std::vector<std::string> decoys(const std::string& sub) const {
        std::vector<std::string> names;
        if (DIR* d = opendir((path + "/" + sub).c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n.rfind("2sdf", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".pdb") == 0)
                    names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string path;
};

struct Written {
    std::vector<std::string> lines;
    std::vector<std::string> calpha;  // columns 31-54 of each CA record
    std::vector<std::array<double, 3>> lastResidue;
    int atoms = 0;

    double energy() const {
        for (const std::string& line : lines)
            if (line.rfind("REMARK   2 Energy =", 0) == 0) return std::atof(line.c_str() + 19);
        ADD_FAILURE() << "no energy line";
        return NAN;
    }
    // The radius term worked pair by pair from the written Cα.
    double calphaRadius() const {
        double sum = 0.0;
        for (std::size_t i = 0; i < calpha.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                for (int k = 0; k < 3; ++k) {
                    const double d = std::atof(calpha[i].substr(8 * k, 8).c_str()) -
                                     std::atof(calpha[j].substr(8 * k, 8).c_str());
                    sum += d * d;
                }
        const double n = static_cast<double>(calpha.size());
        return std::sqrt(sum / (n * (n - 1)));
    }
};

Written written(const std::string& path) {
    Written w;
    w.lines = lines(path);
    for (const std::string& line : w.lines) {
        if (line.compare(0, 6, "ATOM  ") != 0) continue;
        ++w.atoms;
        if (line.substr(12, 4) == " CA ") w.calpha.push_back(line.substr(30, 24));
        if (std::atoi(line.substr(22, 4).c_str()) == kResidues)
            w.lastResidue.push_back({std::atof(line.substr(30, 8).c_str()), std::atof(line.substr(38, 8).c_str()),
                                     std::atof(line.substr(46, 8).c_str())});
    }
    return w;
}

// The reader's log of file: every residue and atom the file holds, and the
// coordinates of its last residue's atoms, "66:CA(x,y,z", as written.
void expectReadBack(const std::string& log, const std::string& file, const Written& w) {
    SCOPED_TRACE(file);
    EXPECT_NE(log.find("protein " + file + " read with 1 chains; " + std::to_string(kResidues) + " residues; " +
                       std::to_string(w.atoms) + " atoms\n"),
              std::string::npos)
        << log.substr(0, 3000);
    const std::size_t at = log.find("protein " + file + " read with");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(log.substr(at));
    std::string line;
    std::getline(in, line);
    for (const std::array<double, 3>& p : w.lastResidue) {
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(line.rfind(std::to_string(kResidues - 1) + ":", 0), 0u) << line;
        double x, y, z;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find('(') + 1, "%lf,%lf,%lf", &x, &y, &z), 3) << line;
        EXPECT_TRUE(std::fabs(x - p[0]) < 5e-4 && std::fabs(y - p[1]) < 5e-4 && std::fabs(z - p[2]) < 5e-4) << line;
    }
}

void expectCalphaKept(const Written& from, const Written& to, const std::string& what) {
    ASSERT_EQ(to.calpha.size(), static_cast<std::size_t>(kResidues)) << what;
    for (int i = 0; i <= kLastKept; ++i) EXPECT_EQ(to.calpha[i], from.calpha[i]) << what << " residue " << i;
}

}  // namespace

TEST(ExampleRoundTrip, FoldRefineAndMergeEachReadWhatTheStepBeforeWrote) {
    RunFolder folder;
    std::string log;
    ASSERT_EQ(mkdir((folder.path + "/fold").c_str(), 0755), 0);
    ASSERT_EQ(folder.run("-r 1 -a MCMC -s 1 -f short.conf -o fold 2sdf", log), 0) << log.substr(0, 3000);
    const std::vector<std::string> folded = folder.decoys("fold");
    ASSERT_EQ(folded.size(), 2u) << log.substr(0, 3000);
    const std::string decoy = "fold/" + folded[0];
    const Written model = written(folder.path + "/" + decoy);
    ASSERT_EQ(model.calpha.size(), static_cast<std::size_t>(kResidues));
    // Its label remark is longer than the 254 characters of BALL's line buffer.
    std::size_t longest = 0;
    for (const std::string& line : model.lines) longest = std::max(longest, line.size());
    EXPECT_GT(longest, 254u);
    // The Metropolis search writes the weighted energy, not the main term.
    EXPECT_EQ(model.energy(), 0.0);
    EXPECT_GT(model.calphaRadius(), 5.0);

    // Refined models beside the run's inputs: the merge takes one by its bare name.
    ASSERT_EQ(folder.run("-r 2 -a MCMC -s 1 -f refine.conf -R " + decoy + " -S seg.pir -o . 2sdf", log), 0)
        << log.substr(0, 3000);
    expectReadBack(log, decoy, model);
    // Residues 20-24 (from 0) lie inside the copied block; 60-66 are rebuilt.
    EXPECT_NE(log.find("warning: marked residues 21-25 lie inside residues 1-60, which every written model copies "
                       "from " + decoy + ": they keep that model's positions (residues counted from 1)\n"),
              std::string::npos)
        << log.substr(0, 3000);
    const std::vector<std::string> refined = folder.decoys("");
    ASSERT_EQ(refined.size(), 20u);
    bool moved = false;
    for (const std::string& name : refined) {
        const Written r = written(folder.path + "/" + name);
        expectCalphaKept(model, r, name);
        EXPECT_EQ(r.energy(), 0.0) << name;
        moved = moved || r.calpha != model.calpha;
    }
    EXPECT_TRUE(moved) << "no refined model moved a residue";

    // The greedy search, interior residues alone marked: the run says that
    // the models will be the model, and they are; each energy line is the
    // main term's score of the chain the search kept, not of what is written.
    ASSERT_EQ(mkdir((folder.path + "/inner").c_str(), 0755), 0);
    ASSERT_EQ(folder.run("-r 4 -f short.conf -R " + decoy + " -S inner.pir -o inner 2sdf", log), 0)
        << log.substr(0, 3000);
    EXPECT_NE(log.find("warning: marked residues 31-34 lie inside residues 1-67, which every written model copies "
                       "from " + decoy + ": they keep that model's positions, and with no marked residue at a "
                       "chain end every written model will equal that model's Cα trace (residues counted from 1)\n"),
              std::string::npos)
        << log.substr(0, 3000);
    const std::vector<std::string> inner = folder.decoys("inner");
    ASSERT_EQ(inner.size(), 20u);
    for (const std::string& name : inner) {
        const Written r = written(folder.path + "/inner/" + name);
        EXPECT_EQ(r.calpha, model.calpha) << name;
        EXPECT_GT(r.energy(), 5.0) << name;
        EXPECT_GT(std::fabs(r.energy() - r.calphaRadius()), 1e-3) << name;
    }

    const std::string merge = refined[0];
    ASSERT_EQ(folder.run("-r 3 -f refine.conf -R " + decoy + " -M " + merge + " -S seg.pir 2sdf", log), 0)
        << log.substr(0, 3000);
    const Written mergeModel = written(folder.path + "/" + merge);
    expectReadBack(log, merge, mergeModel);
    expectReadBack(log, decoy, model);
    // Rebuilt onto the model it was refined from, the refined model comes
    // back: the model's Cα up to the last segment, the refined chain after it
    // to the rounding of three printed decimals.
    const Written merged = written(folder.path + "/m_" + merge);
    expectCalphaKept(model, merged, "merged");
    // No search ran: the energy line is the main term's score of the merged trace.
    EXPECT_NEAR(merged.energy(), merged.calphaRadius(), 2e-3);
    ASSERT_EQ(merged.atoms, mergeModel.atoms);
    for (int i = kLastKept + 1; i < kResidues; ++i)
        for (int k = 0; k < 3; ++k) {
            const double a = std::atof(merged.calpha[i].substr(8 * k, 8).c_str());
            const double b = std::atof(mergeModel.calpha[i].substr(8 * k, 8).c_str());
            EXPECT_NEAR(a, b, 1.5e-3) << "residue " << i;
        }
}
