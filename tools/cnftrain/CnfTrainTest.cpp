// cnftrain end to end: a model trained from the pretag fixture reads back
// through the section readers, decodes its training data, and the CRF-path
// sampler set up from it draws only allowed labels; failures leave no file.
#include "CnfTrain.h"

#include "cnf/CnfTestUtil.h"
#include "cnf/model.h"
#include "cnf/viterbi.h"
#include "common/FatalError.h"
#include "sampler/RealValueTaggedData.h"
#include "sampler/Vantrel.h"
#include "sampler/data4sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Ends in "/" so that file names can be appended directly. Paths built from it are complete, while
// cnftest::read_fixture takes names such as "cnf/train/query.pretag" and adds the test data folder
// itself.
const std::string kFixtures = std::string(TESSARIN_TEST_DATA) + "/cnf/train/";

// A fresh model folder holding the fixture's templates and an option file.
class Folder {
public:
    explicit Folder(const std::string& options) {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string. After
        // the call the same string holds the name of the folder that was created, and the added
        // "/" lets the other methods append file names to it.
        std::string pattern = std::string(TESSARIN_BINARY_DIR) + "/cnftrain-test-XXXXXX";
        mPath = mkdtemp(pattern.data()) ? pattern + "/" : "";
        fs::copy_file(kFixtures + "templates.txt", mPath + "templates.txt");
        write("train.opt", options);
    }
    // The folder and everything in it go with the object. A path taken from it, such as
    // CnfTrainResult::modelPath, is only of use while the Folder is alive.
    ~Folder() { fs::remove_all(mPath); }
    const std::string& path() const { return mPath; }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything can read it back.
        std::ofstream(mPath + name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return cnftest::read_fixture_path(mPath + name); }

private:
    std::string mPath;
};

// Builds the text of an option file: the fixture's options, then the order line, then extra. Each
// line in extra has to bring its own newline, as in "is_logging = 0\n".
std::string options(int order, const std::string& extra = "") {
    return cnftest::read_fixture("cnf/train/cnftrain.opt") + "order = " + std::to_string(order) + "\n" + extra;
}

// Trains by the template and pretag route. The captures end with this function, so a caller can
// open its own afterwards without nesting them.
CnfTrainResult train(const Folder& f) {
    cnftest::StdoutCapture out;
    cnftest::StderrCapture err;
    return trainCnfModel({f.path(), "train.opt", "templates.txt", {kFixtures + "train.pretag"}});
}

// The tagged lines of a pretag file through the fixture's templates.
std::vector<std::string> feature_lines(const std::string& pretag, int addLabel) {
    // Turns a pretag file into the text lines that training by the templates starts from. The
    // callers join them with newlines and use them as read_tstdata input or as a tagged training
    // file.
    cnftest::StderrCapture quiet;
    RealValueTaggedData rv;
    rv.gen_template(kFixtures + "templates.txt");
    std::vector<std::string> lines;
    rv.GenTagged_rv(kFixtures + pretag, lines, addLabel, 1, 0);
    return lines;
}

// The model folder loaded the way the sampler's facade loads it.
struct Loaded {
    // Each later object is built with raw pointers to the earlier ones. Members are destroyed in
    // reverse order of declaration, so fgen goes before dict, dict before dt, and opt last;
    // reordering the members would break this.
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
        // An order 2 model has two more label maps, and they are read between the label map and
        // the dictionary. A first-order model goes straight from the label map to the dictionary.
        if (opt->order == 2) {
            dt->read_2order_lb_map(reader);
            dt->read_2to1_lb_map(reader);
        }
        dict->read_dict(reader);
        fgen->read_features(reader);
    }
};

}  // namespace

TEST(CnfTrainTool, TrainedModelReadsBackAndDecodesItsTrainingProteins) {
    for (int order : {1, 2}) {
        SCOPED_TRACE("order " + std::to_string(order));
        // Each order trains in a folder of its own, so the files checked below cannot be left over
        // from the other order.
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
            // The bound is integer arithmetic: with a total of 70 it is 63, so at least 64 labels
            // must be right. With no positions at all the test is 0 > 0, so decoding nothing fails
            // too.
            EXPECT_GT(right, total * 9 / 10) << right << " of " << total;
        }
    }
}

TEST(CnfTrainTool, FacadeLoadsTheFolderAndDrawsOnlyAllowedLabels) {
    // The query protein's residues and secondary structure, as the search has them.
    std::string aa, ss;
    {
        std::istringstream rows(cnftest::read_fixture("cnf/train/query.pretag"));
        std::string a, s, burial, label;
        while (rows >> a >> s >> burial >> label) {
            aa += a;
            ss += s;
        }
    }
    const int n = static_cast<int>(aa.size());
    // An assertion rather than an expectation, because the fixed positions and the sampling range
    // below are worked out from n and make no sense for a query that was not read.
    ASSERT_EQ(n, 10);
    for (int order : {1, 2}) {
        SCOPED_TRACE("order " + std::to_string(order));
        Folder f(options(order));
        train(f);
        Vantrel sampler;
        cnftest::StdoutCapture out;
        cnftest::StderrCapture err;
        // The folder named without its trailing "/", as a configuration gives it.
        ASSERT_EQ(sampler.InitSampler(f.path().substr(0, f.path().size() - 1), "train.opt", "templates.txt"), 0)
            << sampler.loadError();
        ASSERT_EQ(sampler.Initialize(aa, ss, kFixtures + "query.pretag", 1, 1), 0);
        // The search's call sequence: d0 at 0, 1 and n - 1, clusters elsewhere.
        sampler.UseAllowedSet(1);
        sampler.setSequenceLength(n);
        for (int pos = 0; pos < n; ++pos) {
            // With n = 10, positions 0, 1 and 9 may only be d0, and positions 2 to 8 may be f0 or
            // f1. The model also knows f2, which is left out here, so drawing it would show that
            // the allowed set was ignored.
            if (pos < 2 || pos == n - 1) sampler.setAllowedStates(pos, {"d0"});
            else sampler.setAllowedStates(pos, {"f0", "f1"});
        }
        std::vector<std::string> labels(static_cast<size_t>(n), "f0");
        labels[0] = labels[1] = labels[static_cast<size_t>(n - 1)] = "d0";
        // A fixed seed for the drand48 generator, so that the check for both clusters turning up
        // does not depend on the run.
        srand48(19);
        std::set<std::string> drawn;
        for (int draw = 0; draw < 200; ++draw) {
            // The same vector goes in and comes out, so each draw starts from the labels of the
            // one before. For n = 10 the arguments 2 and 8 are the first and last free positions.
            sampler.Sample(labels, 2, n - 2, 0);
            for (int pos = 0; pos < n; ++pos) {
                const std::string& label = labels[static_cast<size_t>(pos)];
                if (pos < 2 || pos == n - 1) {
                    EXPECT_EQ(label, "d0") << "draw " << draw << ", position " << pos;
                } else {
                    EXPECT_TRUE(label == "f0" || label == "f1") << "draw " << draw << ", position " << pos << ": "
                                                                << label;
                    drawn.insert(label);
                }
            }
        }
        // The starting labels already satisfy the allowed sets, so a sampler that changed nothing
        // would pass the checks in the loop. Seeing both clusters proves that positions are really
        // drawn.
        EXPECT_EQ(drawn, (std::set<std::string>{"f0", "f1"}));
        // Order 2 scores a path by the model; a first-order model scores 0.
        const double score = sampler.calc_LSP(labels);
        if (order == 1) {
            EXPECT_EQ(score, 0.0);
        } else {
            EXPECT_TRUE(std::isfinite(score));
            EXPECT_LT(score, 0.0);
        }
    }
}

TEST(CnfTrainTool, TaggedTrainingFileGivesTheSameModel) {
    Folder pretag(options(1, "is_logging = 0\n"));
    train(pretag);
    std::string tagged;
    // Repeats by hand what the template route does inside the training, so both folders should
    // train on the same sequences.
    for (const std::string& line : feature_lines("train.pretag", 1)) tagged += line + "\n";
    Folder plain(options(1, "is_logging = 0\ntraindata_file = train.tagged\n"));
    plain.write("train.tagged", tagged);
    {
        cnftest::StdoutCapture out;
        cnftest::StderrCapture err;
        trainCnfModel({plain.path(), "train.opt", "", {}});
    }
    // Compares the complete text of the two model files, so any difference in dictionary, features
    // or weights between the two routes shows up.
    EXPECT_EQ(plain.read("model.txt"), pretag.read("model.txt"));
    EXPECT_FALSE(fs::exists(plain.path() + "trainlog.txt"));
}

TEST(CnfTrainTool, FailuresLeaveNoModelFile) {
    // The training fixture without its label column.
    const std::string unlabelled = std::string(TESSARIN_BINARY_DIR) + "/cnftrain-unlabelled.pretag";
    {
        std::istringstream in(cnftest::read_fixture("cnf/train/train.pretag"));
        // The stream closes at the end of this block, so the whole file is on disk before a
        // training reads it.
        std::ofstream out(unlabelled);
        // Cuts each row at its last blank, which removes the label and leaves the three feature
        // columns.
        for (std::string line; std::getline(in, line);) out << line.substr(0, line.find_last_of(' ')) << "\n";
    }
    struct Case {
        const char* what;
        std::string options;
        std::vector<std::string> pretags;
        std::string message;
    };
    // The first case starts from 800 because exp of anything above about 709 overflows a double.
    // The two "would replace" cases point an output at an input file, and the training has to stop
    // before opening it for writing.
    const Case cases[] = {
        {"non-finite training", options(1, "init_lambda_val = 800\n"), {kFixtures + "train.pretag"},
         "training met non-finite values; no model written"},
        {"missing pretag file", options(1), {kFixtures + "absent.pretag"}, "absent.pretag: cannot open for reading"},
        {"no sequences", options(1), {"/dev/null"}, "the pretag files: no training sequences"},
        {"a model file that is the option file", options(1, "model_file = train.opt\n"), {kFixtures + "train.pretag"},
         "train.opt: the model file (model_file) would replace the input "},
        {"a log that is the template file", options(1, "is_logging = 1\ntrainlog_file = templates.txt\n"),
         {kFixtures + "train.pretag"}, "templates.txt: the training log (trainlog_file) would replace the input "},
        {"a pretag file without labels", options(1), {unlabelled},
         "cnftrain-unlabelled.pretag:1: 3 columns, and the templates read column 2: the row has no label column "
         "after its features"},
    };
    for (const Case& c : cases) {
        Folder f(c.options);
        cnftest::StdoutCapture out;
        cnftest::StderrCapture err;
        try {
            trainCnfModel({f.path(), "train.opt", "templates.txt", c.pretags});
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FatalError& e) {
            // The message is searched for, not compared in full, because the error text may begin
            // with the path of the temporary folder.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(e.status(), 1) << c.what;
        }
        // When model_file is train.opt this holds anyway; for that case the comparison of
        // train.opt with the options written at the start is the one that counts.
        EXPECT_FALSE(fs::exists(f.path() + "model.txt")) << c.what;
        EXPECT_FALSE(fs::exists(f.path() + "model.txt.tmp")) << c.what;
        // The inputs are as they were.
        EXPECT_EQ(f.read("train.opt"), c.options) << c.what;
        EXPECT_EQ(f.read("templates.txt"), cnftest::read_fixture("cnf/train/templates.txt")) << c.what;
    }
    // This file lies beside the temporary folders, not inside one, so no Folder destructor removes
    // it.
    fs::remove(unlabelled);
}

TEST(CnfTrainTool, CommandLine) {
    // One folder serves all cases in turn. The last case is the one that trains, and the check
    // after the loop looks for its model.
    Folder f(options(1, "is_logging = 0\n"));
    const std::string pretag = kFixtures + "train.pretag";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    // A template file without a pretag file is a usage error with status 2. Two arguments are a
    // complete command line, so the third case gets as far as opening the option file and ends
    // with status 1.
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
        // The pointers lead into the strings of args, so args has to be complete first: adding to
        // it later could move the strings and leave the pointers dangling.
        for (std::string& a : args) argv.push_back(a.data());
        cnftest::StdoutCapture out;
        cnftest::StderrCapture err;
        EXPECT_EQ(cnftrainMain(static_cast<int>(argv.size()), argv.data()), c.status);
        EXPECT_NE(out.text().find(c.out), std::string::npos) << out.text();
        EXPECT_NE(err.text().find(c.err), std::string::npos) << err.text();
    }
    EXPECT_TRUE(fs::exists(f.path() + "model.txt"));
}
