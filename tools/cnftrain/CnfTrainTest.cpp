// cnftrain end to end: a model trained from the pretag fixture reads back
// through the section readers, decodes its training data, and the CRF-path
// sampler set up from it draws only allowed labels; failures leave no file.
#include "CnfTrain.h"

#include "cnf/CnfTestUtil.h"
#include "cnf/model.h"
#include "cnf/viterbi.h"
#include "common/FatalError.h"
#include "sampler/RealValueTaggedData.h"
#include "sampler/data4sampling.h"
#include "sampler/model4sampling.h"
#include "sampler/viterbi4sampling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(TESSARIN_TEST_DATA) + "/cnf/train/";

// A fresh model folder holding the fixture's templates and an option file.
class Folder {
public:
    explicit Folder(const std::string& options) {
        std::string pattern = std::string(TESSARIN_BINARY_DIR) + "/cnftrain-test-XXXXXX";
        mPath = mkdtemp(pattern.data()) ? pattern + "/" : "";
        fs::copy_file(kFixtures + "templates.txt", mPath + "templates.txt");
        write("train.opt", options);
    }
    ~Folder() { fs::remove_all(mPath); }
    const std::string& path() const { return mPath; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(mPath + name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return cnftest::read_fixture_path(mPath + name); }

private:
    std::string mPath;
};

std::string options(int order, const std::string& extra = "") {
    return cnftest::read_fixture("cnf/train/cnftrain.opt") + "order = " + std::to_string(order) + "\n" + extra;
}

CnfTrainResult train(const Folder& f) {
    cnftest::StdoutCapture out;
    cnftest::StderrCapture err;
    return trainCnfModel({f.path(), "train.opt", "templates.txt", {kFixtures + "train.pretag"}});
}

// The tagged lines of a pretag file through the fixture's templates.
std::vector<std::string> feature_lines(const std::string& pretag, int addLabel) {
    cnftest::StderrCapture quiet;
    RealValueTaggedData rv;
    rv.gen_template(kFixtures + "templates.txt");
    std::vector<std::string> lines;
    rv.GenTagged_rv(kFixtures + pretag, lines, addLabel, 1, 0);
    return lines;
}

// The model folder loaded the way the sampler's facade loads it.
struct Loaded {
    std::unique_ptr<option> opt;
    std::unique_ptr<data4sampling> dt;
    std::unique_ptr<dictionary> dict;
    std::unique_ptr<featuregen> fgen;
    explicit Loaded(const Folder& f) {
        cnftest::StderrCapture quiet;
        std::ifstream optionIn(f.path() + "train.opt");
        opt = std::make_unique<option>(optionIn, f.path());
        dt = std::make_unique<data4sampling>(opt.get());
        dict = std::make_unique<dictionary>(dt.get(), opt.get());
        fgen = std::make_unique<featuregen>(opt.get(), dict.get(), dt.get());
        std::ifstream in(f.path() + opt->model_file);
        sectionreader reader(in, opt->model_file);
        dt->read_cp_map(reader);
        dt->read_lb_map(reader);
        if (opt->order == 2) {
            dt->read_2order_lb_map(reader);
            dt->read_2to1_lb_map(reader);
        }
        dict->read_dict(reader);
        fgen->read_features(reader);
    }
    int id(const std::string& label) const { return dt->plbs2i->at(label); }
};

}  // namespace

TEST(CnfTrainTool, TrainedModelLoadsDecodesAndSamplesAllowedLabels) {
    for (int order : {1, 2}) {
        SCOPED_TRACE("order " + std::to_string(order));
        Folder f(options(order));
        const CnfTrainResult result = train(f);
        EXPECT_EQ(result.modelPath, f.path() + "model.txt");
        EXPECT_TRUE(fs::exists(result.modelPath));
        EXPECT_FALSE(fs::exists(result.modelPath + ".tmp"));
        EXPECT_NE(f.read("trainlog.txt").find("Start to train ...\n"), std::string::npos);

        Loaded m(f);
        EXPECT_EQ(m.fgen->num_features(), result.features);
        EXPECT_EQ(m.opt->num_labels, order == 1 ? 4 : 5);  // d0 f0 f1 f2, and "#FOL#" for order 2
        for (const char* label : {"d0", "f0", "f1", "f2"}) EXPECT_EQ(m.dt->plbs2i->count(label), 1u) << label;

        // The written weights decode the training proteins: labels follow
        // the secondary structure away from the boundary positions.
        {
            cnftest::StderrCapture quiet;
            std::string tagged;
            for (const std::string& line : feature_lines("train.pretag", 1)) tagged += line + "\n";
            std::istringstream in(tagged);
            m.dt->read_tstdata(in, "train.pretag");
            viterbi vtb;
            model mdl(m.opt.get(), m.dt.get(), m.dict.get(), m.fgen.get(), nullptr, &vtb, nullptr);
            mdl.apply_tstdata();
            int right = 0, total = 0;
            for (const sequence& seq : *m.dt->ptstdata)
                for (size_t i = 2; i + 1 < seq.size(); ++i) {
                    ++total;
                    right += seq[i].model_label == seq[i].label;
                }
            EXPECT_GT(right, total * 9 / 10) << right << " of " << total;
        }

        // The CRF-path sampler on the query protein, positions 0, 1 and
        // n - 1 fixed to d0 and the others restricted to f0 and f1.
        Loaded s(f);
        data4sampling& dt = *s.dt;
        {
            cnftest::StdoutCapture quiet_out;
            dt.read_ulbdata(feature_lines("query.pretag", 0));
        }
        const int n = dt.getSampleSequenceLength(0);
        ASSERT_EQ(n, 10);
        viterbi4sampling chain;
        {
            cnftest::StderrCapture quiet;
            model4sampling mdl(s.opt.get(), s.dt.get(), s.dict.get(), s.fgen.get(), nullptr, &chain, nullptr);
            mdl.apply4Sampling();
        }
        chain.UseAllowedSet(1);
        chain.setSequenceLength(n);
        for (int pos : {0, 1, n - 1}) chain.setAllowedStates(pos, {"d0"});
        for (int pos = 2; pos < n - 1; ++pos) chain.setAllowedStates(pos, {"f0", "f1"});
        const std::set<int> inner{s.id("f0"), s.id("f1")};
        const int d0 = s.id("d0");
        const int L = s.opt->num_labels;
        srand48(7);
        std::set<int> drawn;
        for (int draw = 0; draw < 200; ++draw) {
            sequence4sampling seq(static_cast<size_t>(n));
            // Fixed states outside the segment: labels, or (previous, label)
            // pairs for order 2 as the facade keys them.
            for (int i : {0, 1, n - 1}) {
                int state = d0;
                if (order == 2) state = (i == 0 ? s.id("#FOL#") : i == 1 ? d0 : s.id("f0")) * L + d0;
                seq[static_cast<size_t>(i)].model_label = state;
            }
            {
                cnftest::StderrCapture quiet;
                chain.sample(seq, 2, n - 2);
            }
            for (int i = 2; i < n - 1; ++i) {
                const int label = seq[static_cast<size_t>(i)].model_label;
                EXPECT_TRUE(inner.count(label)) << "draw " << draw << ", position " << i << ": " << label;
                drawn.insert(label);
            }
        }
        EXPECT_EQ(drawn, inner);  // both allowed labels come up
    }
}

TEST(CnfTrainTool, TaggedTrainingFileGivesTheSameModel) {
    Folder pretag(options(1, "is_logging = 0\n"));
    train(pretag);
    std::string tagged;
    for (const std::string& line : feature_lines("train.pretag", 1)) tagged += line + "\n";
    Folder plain(options(1, "is_logging = 0\ntraindata_file = train.tagged\n"));
    plain.write("train.tagged", tagged);
    {
        cnftest::StdoutCapture out;
        cnftest::StderrCapture err;
        trainCnfModel({plain.path(), "train.opt", "", {}});
    }
    EXPECT_EQ(plain.read("model.txt"), pretag.read("model.txt"));
    EXPECT_FALSE(fs::exists(plain.path() + "trainlog.txt"));
}

TEST(CnfTrainTool, FailuresLeaveNoModelFile) {
    struct Case {
        const char* what;
        std::string options;
        std::vector<std::string> pretags;
        std::string message;
    };
    const Case cases[] = {
        {"non-finite training", options(1, "init_lambda_val = 800\n"), {kFixtures + "train.pretag"},
         "training met non-finite values; no model written"},
        {"missing pretag file", options(1), {kFixtures + "absent.pretag"}, "absent.pretag: cannot open for reading"},
        {"no sequences", options(1), {"/dev/null"}, "the pretag files: no training sequences"},
    };
    for (const Case& c : cases) {
        Folder f(c.options);
        cnftest::StdoutCapture out;
        cnftest::StderrCapture err;
        try {
            trainCnfModel({f.path(), "train.opt", "templates.txt", c.pretags});
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(e.status(), 1) << c.what;
        }
        EXPECT_FALSE(fs::exists(f.path() + "model.txt")) << c.what;
        EXPECT_FALSE(fs::exists(f.path() + "model.txt.tmp")) << c.what;
    }
}

TEST(CnfTrainTool, CommandLine) {
    Folder f(options(1, "is_logging = 0\n"));
    const std::string pretag = kFixtures + "train.pretag";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{}, 2, "", "usage: cnftrain MODEL_DIR OPTION_FILE"},
        {{f.path(), "train.opt", "templates.txt"}, 2, "", "usage:"},
        {{f.path(), "absent.opt"}, 1, "", "absent.opt: cannot open for reading"},
        {{f.path(), "train.opt", "templates.txt", pretag}, 0, "cnftrain: wrote ", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"cnftrain"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        cnftest::StdoutCapture out;
        cnftest::StderrCapture err;
        EXPECT_EQ(cnftrainMain(static_cast<int>(argv.size()), argv.data()), c.status);
        EXPECT_NE(out.text().find(c.out), std::string::npos) << out.text();
        EXPECT_NE(err.text().find(c.err), std::string::npos) << err.text();
    }
    EXPECT_TRUE(fs::exists(f.path() + "model.txt"));
}
