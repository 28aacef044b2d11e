/*
 * Trains a label model and writes it to a file, from the command line or through trainCnfModel.
 * cnftrainMain turns the arguments into a request; trainCnfModel reads the option file, refuses
 * outputs that would overwrite an input, loads the sequences, builds dictionary and features,
 * trains, and calls write_model. The sequences come from a ready tagged file or, when a template
 * file is given, from pretag files that tagged_from_pretags converts in memory. Problems found on
 * the way are thrown as FatalError, which cnftrainMain turns into a message and an exit status.
 */
#include "CnfTrain.h"

#include "cnf/data.h"
#include "cnf/dictionary.h"
#include "cnf/evaluation.h"
#include "cnf/featuregen.h"
#include "cnf/model.h"
#include "cnf/option.h"
#include "cnf/trainer.h"
#include "cnf/viterbi.h"
#include "common/FatalError.h"
#include "sampler/RealValueTaggedData.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string folder(const std::string& dir) {
    // An empty name means the current directory; adding just the slash would point to the root
    // instead.
    if (dir.empty()) return "./";
    return dir.back() == '/' ? dir : dir + "/";
}

std::ifstream open_input(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FatalError(path + ": cannot open for reading");
    return in;
}

// The label is a row's last column and the templates read the columns before
// it: a row that ends at or before the last column they read has no label.
void require_labels(const std::string& text, const std::string& path, int lastColumn) {
    std::istringstream in(text);
    std::string line;
    // Separator lines are counted too, so the number in the message is the line's place in the
    // file.
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank or indented lines separate sequences.
        if (line.empty() || std::isspace(static_cast<unsigned char>(line[0]))) continue;
        std::istringstream row(line);
        int columns = 0;
        for (std::string token; row >> token;) ++columns;
        // lastColumn counts from 0. If the templates read up to column 2, a row needs at least
        // four columns: 0 to 2 for features and one more for the label. A row of three has 3 <= 2
        // + 1 and is refused.
        if (columns <= lastColumn + 1)
            throw FatalError(path + ":" + std::to_string(lineNo) + ": " + std::to_string(columns) +
                             " columns, and the templates read column " + std::to_string(lastColumn) +
                             ": the row has no label column after its features");
    }
}

// The training sequences as tagged lines: the feature lines the sampler
// builds from a pretag file, each ended by the row's label.
std::string tagged_from_pretags(const std::string& templatePath, const std::vector<std::string>& pretags) {
    std::ifstream templates = open_input(templatePath);
    RealValueTaggedData rv;
    rv.gen_template(templates, templatePath);
    if (rv.m_featureTemplates.empty()) throw FatalError(templatePath + ": no feature templates");
    // Starting at 0 means a row needs at least two columns even when no template reads any.
    int lastColumn = 0;
    for (const FEATURE_RV& t : rv.m_featureTemplates)
        for (const auto& cell : t.coordinates) lastColumn = std::max(lastColumn, cell.second.second);
    std::string text;
    for (const std::string& path : pretags) {
        std::ifstream file = open_input(path);
        // The file is read once into memory, so the label check and the conversion see the same
        // text.
        std::ostringstream content;
        content << file.rdbuf();
        require_labels(content.str(), path, lastColumn);
        std::istringstream in(content.str());
        std::vector<std::string> lines;
        rv.GenTagged_rv(in, lines, 1, 1, 0);
        for (const std::string& line : lines) text += line + "\n";
    }
    return text;
}

// An output that names one of the inputs would be replaced by what is made from it.
void refuse_output_over_input(const std::string& output, const std::string& what,
                              const std::vector<std::string>& inputs) {
    // equivalent compares the files themselves rather than their names, so another spelling of the
    // path or a link to the same file is caught. With the error code argument, an output that does
    // not exist yet yields false instead of an exception.
    std::error_code ec;
    for (const std::string& input : inputs)
        if (fs::equivalent(output, input, ec))
            throw FatalError(output + ": the " + what + " would replace the input " + input + "; nothing is trained");
}

void write_model(const std::string& path, const data& dt, const dictionary& dict, const featuregen& fgen,
                 const option& opt) {
    // Complete or absent: written under a temporary name, then renamed.
    const std::string temporary = path + ".tmp";
    {
        // The block around the stream closes it before the rename. Up to that point an existing
        // model at path stays untouched.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw FatalError(temporary + ": cannot open for writing");
        dt.write_cp_map(out, &dict);
        dt.write_lb_map(out);
        if (opt.order == 2) {
            dt.write_2order_lb_map(out);
            dt.write_2to1_lb_map(out);
        }
        dict.write_dict(out);
        fgen.write_features(out);
        // Buffered data may fail to be written as late as this, so the flush has to come before
        // the stream state is tested.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            throw FatalError(temporary + ": cannot write the model file");
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw FatalError(path + ": cannot replace the model file");
    }
}

}  // namespace

CnfTrainResult trainCnfModel(const CnfTrainRequest& request) {
    const std::string dir = folder(request.modelDir);
    const std::string optionPath = dir + request.optionFile;
    std::ifstream optionIn = open_input(optionPath);
    option opt(optionIn, dir);
    if (opt.order != 1 && opt.order != 2)
        throw FatalError(optionPath + ": order " + std::to_string(opt.order) + ": the trainer knows the orders 1 and 2");

    // Every file training reads, and every file it writes over.
    std::vector<std::string> inputs = {optionPath};
    if (!request.templateFile.empty()) {
        inputs.push_back(dir + request.templateFile);
        inputs.insert(inputs.end(), request.pretagFiles.begin(), request.pretagFiles.end());
    } else {
        // traindata_file counts as an input just when no templates are given, because otherwise it
        // is not read.
        inputs.push_back(dir + opt.trndata_file);
    }
    if (opt.evaluate_during_training) inputs.push_back(dir + opt.tstdata_file);
    refuse_output_over_input(dir + opt.model_file, "model file (model_file)", inputs);
    // write_model truncates this file too, so it gets the same check. These checks run before an
    // output is opened.
    refuse_output_over_input(dir + opt.model_file + ".tmp", "temporary model file", inputs);
    if (opt.is_logging) refuse_output_over_input(dir + opt.trainlog_file, "training log (trainlog_file)", inputs);

    data dt(&opt);
    std::string trainSource;
    if (!request.templateFile.empty()) {
        trainSource = "the pretag files";
        std::istringstream tagged(tagged_from_pretags(dir + request.templateFile, request.pretagFiles));
        dt.read_trndata(tagged, trainSource);
    } else {
        trainSource = dir + opt.trndata_file;
        std::ifstream in = open_input(trainSource);
        dt.read_trndata(in, trainSource);
    }
    if (!dt.ptrndata || dt.ptrndata->empty()) throw FatalError(trainSource + ": no training sequences");
    if (opt.evaluate_during_training) {
        const std::string testPath = dir + opt.tstdata_file;
        std::ifstream in = open_input(testPath);
        dt.read_tstdata(in, testPath);
    }

    dictionary dict(&dt, &opt);
    // The dictionary is built from the loaded data and the features from both, so the sequences
    // must have been read by now.
    dict.dict_gen();
    featuregen fgen(&opt, &dict, &dt);
    fgen.gen_features();
    dt.cp_prune(&dict);
    if (fgen.num_features() == 0)
        throw FatalError(trainSource + ": no features; every context predicate is at or below the rare thresholds");

    trainer trn;
    viterbi vtb;
    evaluation ev;
    model mdl(&opt, &dt, &dict, &fgen, &trn, &vtb, &ev);

    std::ofstream logFile;
    // Takes the training log when logging is off and is dropped on return.
    std::ostringstream noLog;
    if (opt.is_logging) {
        const std::string logPath = dir + opt.trainlog_file;
        logFile.open(logPath, std::ios::trunc);
        if (!logFile) throw FatalError(logPath + ": cannot open for writing");
    }
    // The two arms have different stream types; the cast makes std::ostream their common type, so
    // that neither stream is copied.
    mdl.train(opt.is_logging ? static_cast<std::ostream&>(logFile) : noLog);
    // This throw comes before write_model, so a model from an earlier run stays in place. A failed
    // line search is treated more mildly: the model is written and the result carries a flag.
    if (trn.status == trainer::not_finite)
        throw FatalError(trainSource + ": training met non-finite values; no model written");

    CnfTrainResult result;
    result.modelPath = dir + opt.model_file;
    write_model(result.modelPath, dt, dict, fgen, opt);
    result.labels = opt.num_labels;
    result.cps = static_cast<int>(dict.dict.size());
    result.features = fgen.num_features();
    result.minimiserError = trn.status == trainer::minimiser_error;
    return result;
}

namespace {

const char* const kUsage =
    "usage: cnftrain MODEL_DIR OPTION_FILE [TEMPLATE_FILE PRETAG_FILE...]\n"
    "\n"
    "Trains a CRF-path label model and writes its model file (option model_file)\n"
    "into MODEL_DIR, next to the option and template files the sampler reads.\n"
    "  MODEL_DIR      the model folder; the option file's file names are relative to it\n"
    "  OPTION_FILE    the CNF option file in MODEL_DIR\n"
    "  TEMPLATE_FILE  the feature-template file in MODEL_DIR; the training sequences\n"
    "                 then come from the PRETAG_FILEs (tagged pretag layout, label\n"
    "                 last) through the templates. Without it they come from the\n"
    "                 tagged data file named by the option traindata_file.\n";

}  // namespace

// Returns 0 on success, 2 for wrong usage, and the error's own status when training fails with a
// FatalError.
int cnftrainMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Three arguments would be a template file without pretag files, leaving nothing to train on.
    // The size test comes first so that args[0] exists when it is read.
    if (args.size() < 2 || args.size() == 3 || args[0] == "-h" || args[0] == "--help") {
        std::cerr << kUsage;
        return 2;
    }
    CnfTrainRequest request;
    request.modelDir = args[0];
    request.optionFile = args[1];
    if (args.size() > 2) {
        request.templateFile = args[2];
        request.pretagFiles.assign(args.begin() + 3, args.end());
    }
    try {
        const CnfTrainResult result = trainCnfModel(request);
        std::cout << "cnftrain: wrote " << result.modelPath << ": " << result.labels << " labels, " << result.cps
                  << " context predicates, " << result.features << " features"
                  << (result.minimiserError ? " (training ended on a failed line search)" : "") << "\n";
        return 0;
    } catch (const FatalError& e) {
        (e.stream() == ErrorStream::Stdout ? std::cout : std::cerr) << "cnftrain: " << e.what() << std::endl;
        return e.status();
    }
}
