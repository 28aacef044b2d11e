// End-to-end refinement runs of tessarin on the fold fixtures: protein 2drp1
// refined from its own structure (tests/data/refine), the merge run, and the
// refinement runs the program refuses.
#include "fold/FoldRunUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

namespace {

using foldrun::slurp;
using foldrun::Work;

const int N = 34;
// Residues the fixture's segment file marks with '-'.
const std::set<int> kMarked = {10, 11, 12, 13, 30, 31, 32, 33};

struct Record {
    std::string name;    // columns 13-16
    std::string coords;  // columns 31-54, as written
    double x = 0, y = 0, z = 0;
};

// ATOM records by residue (1-based numbers in columns 23-26).
std::vector<std::vector<Record>> residuesOf(const std::string& text) {
    std::vector<std::vector<Record>> residues;
    std::istringstream in(text);
    int last = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54) continue;
        const int number = std::stoi(line.substr(22, 4));
        if (number != last) residues.emplace_back();
        last = number;
        Record r;
        r.name = line.substr(12, 4);
        r.coords = line.substr(30, 24);
        r.x = std::stod(line.substr(30, 8));
        r.y = std::stod(line.substr(38, 8));
        r.z = std::stod(line.substr(46, 8));
        residues.back().push_back(r);
    }
    return residues;
}

const Record* find(const std::vector<Record>& residue, const std::string& name) {
    for (const Record& r : residue)
        if (r.name == name) return &r;
    return nullptr;
}

double distance(const Record& a, const Record& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

std::string modelText() { return slurp(std::string(TESSARIN_TEST_DATA) + "/refine/2drp1.pdb"); }

// A merged decoy: the model's Cα kept exactly from the first to the last
// unmarked residue (29), full backbone on every residue, the rebuilt end
// (residues 30-33) on 3.8 Å bonds.
void checkMerged(const std::string& file, const std::string& what) {
    const decoycheck::Decoy d = decoycheck::parse(slurp(file));
    EXPECT_EQ(d.error, "") << what << " " << file;
    const std::vector<std::vector<Record>> model = residuesOf(modelText());
    const std::vector<std::vector<Record>> merged = residuesOf(slurp(file));
    ASSERT_EQ(model.size(), static_cast<std::size_t>(N));
    ASSERT_EQ(merged.size(), static_cast<std::size_t>(N)) << what << " " << file;
    for (int i = 0; i < N; ++i) {
        for (const char* atom : {" N  ", " C  ", " O  "}) EXPECT_NE(find(merged[i], atom), nullptr) << what << " " << i;
        const Record* ca = find(merged[i], " CA ");
        ASSERT_NE(ca, nullptr) << what << " " << i;
        if (i <= 29) {
            EXPECT_EQ(ca->coords, find(model[i], " CA ")->coords) << what << " " << file << " residue " << i;
        } else {
            // Three printed decimals per coordinate.
            EXPECT_NEAR(distance(*find(merged[i - 1], " CA "), *ca),
                        i == 30 ? distance(*find(model[29], " CA "), *find(model[30], " CA ")) : 3.8, 2e-3)
                << what << " " << file << " bond " << i - 1 << "-" << i;
        }
    }
}

struct RefineCase {
    const char* options;
    const char* segments;
    const char* extraConfig;  // appended to a copy of the fixture's configuration
};

class RefineRun : public testing::TestWithParam<RefineCase> {};

TEST_P(RefineRun, TwentyDecoysKeepTheModelOutsideTheSegments) {
    const RefineCase& c = GetParam();
    Work work;
    std::ofstream(work.path + "/run.conf")
        << slurp(std::string(TESSARIN_TEST_DATA) + "/fold/gated-thetatau/tessarin.conf") << c.extraConfig;
    const Work::Result r = work.run(TESSARIN_PROGRAM, std::string("-r 7 -f run.conf ") + c.options +
                                                          " -R data/refine/2drp1.pdb -S data/refine/" + c.segments +
                                                          " -o out 2drp1");
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    // A carriage return at a line end is not a position of the alignment.
    EXPECT_NE(r.err.find("\ninsert segment:10-13\nlast segment:30-33\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nGenerating 20 decoys.\n"), std::string::npos);
    const std::vector<std::string> files = work.decoys();
    EXPECT_EQ(files.size(), 20u);
    for (const std::string& f : files) {
        checkMerged(f, c.options);
        // Both the writer and the merge name the file.
        const std::string name = "out/" + f.substr(f.rfind('/') + 1);
        EXPECT_NE(r.out.find(" file= " + name + "\n file= " + name + "\n"), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Refine, RefineRun,
                         // On the fixtures' flat energy the Metropolis search without
                         // annealing accepts every move and ends only at its cap of a
                         // million moves; annealed from 20000 (500 after the refinement's
                         // division by 40) it moves inside the segments until its schedule ends.
                         testing::Values(RefineCase{"", "seg.pir", ""},
                                         RefineCase{"-a MCMC -s 1", "seg-crlf.pir", "START_TEMPERATION = 20000\n"}),
                         [](const testing::TestParamInfo<RefineCase>& info) {
                             return std::string(info.param.options).empty() ? std::string("greedy")
                                                                            : std::string("mcmc");
                         });

TEST(RefineMerge, WritesTheMergedModelOnce) {
    Work work;
    std::ofstream(work.path + "/model.pdb") << modelText();
    std::ofstream(work.path + "/merge.pdb") << modelText();
    const std::string args =
        "-r 7 -f data/fold/gated-thetatau/tessarin.conf -R model.pdb -M merge.pdb -S data/refine/seg.pir -o out 2drp1";
    const Work::Result r = work.run(TESSARIN_PROGRAM, args);
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    EXPECT_EQ(r.out, " file= m_merge.pdb\n");
    EXPECT_NE(r.err.find("\n1111111111000011111111111111110000\n"), std::string::npos);
    EXPECT_EQ(r.err.find("Generating"), std::string::npos);
    EXPECT_TRUE(work.decoys().empty());
    const std::string merged = work.path + "/m_merge.pdb";
    checkMerged(merged, "merge");
    // The first rebuilt Cα follows the merge model's angle and bond: the model's own place.
    const std::vector<std::vector<Record>> model = residuesOf(modelText());
    const std::vector<std::vector<Record>> built = residuesOf(slurp(merged));
    EXPECT_LT(distance(*find(built[30], " CA "), *find(model[30], " CA ")), 2e-3);

    // A second merge of the same name ends with one line and leaves the file.
    const std::string first = slurp(merged);
    const Work::Result again = work.run(TESSARIN_PROGRAM, args);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("\nm_merge.pdb: the file exists already; the merged decoy is not written\n"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(slurp(merged), first);
}

TEST(RefineRefusals, OneLineNoDecoy) {
    std::string shortModel;
    {
        std::istringstream in(modelText());
        std::string line;
        for (int k = 0; k < 150 && std::getline(in, line); ++k) shortModel += line + "\n";
    }
    struct Case {
        const char* what;
        std::string args;
        std::string line;
    };
    const std::string conf = "-r 7 -f data/fold/gated-thetatau/tessarin.conf ";
    const Case cases[] = {
        {"a model of other length", conf + "-R short.pdb -S data/refine/seg.pir -o out 2drp1",
         "short.pdb: the refinement model has 31 residues; the protein has 34"},
        {"a segment text shorter than the model", conf + "-R data/refine/2drp1.pdb -S short.pir -o out 2drp1",
         "short.pir: the segment text has 20 positions but the model has 34 residues"},
        {"a merged file that cannot be created",
         conf + "-R data/refine/2drp1.pdb -M data/refine/2drp1.pdb -S data/refine/seg.pir -o out 2drp1",
         "m_data/refine/2drp1.pdb: cannot create the decoy file (No such file or directory)"},
        {"-M with phi/psi", conf + "-m phipsi -R data/refine/2drp1.pdb -M x.pdb -S data/refine/seg.pir -o out 2drp1",
         "tessarin: -M merges theta/tau models only; it cannot be used with -m phipsi"},
        {"-M without -R", conf + "-M data/refine/2drp1.pdb -o out 2drp1",
         "tessarin: -M merges onto a refinement model; it needs -R"},
        {"-R without -S", conf + "-R data/refine/2drp1.pdb -o out 2drp1",
         "tessarin: -R needs a segment file (-S) that marks the residues to resample"},
    };
    for (const Case& c : cases) {
        Work work;
        std::ofstream(work.path + "/short.pdb") << shortModel;
        std::ofstream(work.path + "/short.pir") << ">P1;x\nstructure:x\nFTKEGEHTYR----VCSRVY\n";
        const Work::Result r = work.run(TESSARIN_PROGRAM, c.args);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
        EXPECT_NE(("\n" + r.err).find("\n" + c.line + "\n"), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_TRUE(work.decoys().empty()) << c.what;
        EXPECT_EQ(r.err.find("Generating"), std::string::npos) << c.what;
    }
}

}  // namespace
