#include "QuennelCommandLine.h"

#include "ClusterList.h"
#include "Merge.h"
#include "MergeInputs.h"
#include "ProteinList.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/OutputFile.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Passes output on and remembers whether the last character ended a line:
// the option echo ends without one, and a fatal message must still stand
// on a line of its own.
class LineEndTracker : public std::streambuf {
public:
    explicit LineEndTracker(std::streambuf* target) : mTarget(target) {}
    bool atLineStart() const { return mAtLineStart; }

protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        mAtLineStart = c == '\n';
        return mTarget->sputc(static_cast<char>(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n > 0) mAtLineStart = s[n - 1] == '\n';
        return mTarget->sputn(s, n);
    }
    int sync() override { return mTarget->pubsync(); }

private:
    std::streambuf* mTarget;
    bool mAtLineStart = true;
};

// An integer option read as atoi reads it (leading blanks, a sign, the
// digits; 0 without a number), saturating at the int range, where atoi's
// result is undefined.
int optionInt(const char* text) {
    const long v = std::strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Values no run can use, refused before any file is touched (status 2).
// The texts are the arguments as given.
void checkOptionValues(const MergeSettings& s, const std::string& ssText, const std::string& labelText) {
    // A negative mode reads no secondary structure, as 0 does; above 2 each
    // protein would be read as PSIPRED's and dropped.
    if (s.ssMode > 2)
        throw FatalError("quennel: -s " + ssText + ": the SS mode is 0 (none), 1 (Q3) or 2 (Q8)", 2);
    if (s.labelColumn > kLargestLabelColumn)
        throw FatalError("quennel: -l " + labelText + ": labelCol is at most " + std::to_string(kLargestLabelColumn) +
                             " (the label is token 13 + labelCol, and a torsion line of at most " +
                             std::to_string(kLongestInputLine) + " characters holds no token past " +
                             std::to_string(kLargestLabelColumn + 13) + ")",
                         2);
}

struct QuennelOptions {
    MergeSettings merge;
    std::string outputFile = "cnf_train.dat";
    std::string listFile;
    std::string matrixFile;
    std::string centreFile;
    double cutoff = 0.4;
    std::string ssText, labelText;  // as given, for a refusal
};

// The merge job: the list from the list file or from the .ss2 files of the
// data directory, then the merge.
void merge_train(const QuennelOptions& o, std::ostream& out, std::ostream& err) {
    const MergeSettings& s = o.merge;
    // Created before the list is read, so a run that cannot write its
    // result stops before any work.
    std::unique_ptr<OutputFile> training;
    if (s.labelled()) training = std::make_unique<OutputFile>(s.dataDir + "Merge/" + o.outputFile);

    std::vector<std::string> list;
    if (!o.listFile.empty()) {
        std::ifstream in = openInputFile(o.listFile, kLongestListLine, NulBytes::LeftToReader);
        if (!in) throw FatalError(cantOpenMessage(o.listFile));
        get_files_from_list(in, o.listFile, list, err);
    } else {
        const std::string folder = s.dataDir + "PSIPRED-SS/";
        if (lookup(folder, ".ss2", list, err) == 0)
            throw FatalError("no ss2 file found under the directory: " + folder);
    }
    err << "Merging " << list.size() << " sequences...." << std::endl;
    err << "nLabelCol=" << s.labelColumn << std::endl;
    Merge(list, training ? &training->stream() : nullptr, 0, static_cast<int>(list.size()), s, out, err);
    if (training) training->commit();
}

}  // namespace

void Usage(std::ostream& err) {
    err << "quennel -d <data dir> [-s 0/1/2] [-m 0/1] [-c 0/1] [-l labelCol] [-o output_file] [-f list_file] "
           "[-H 0/1] [-M matrix_file [-C center_file] [-G gdt-cutoff]]\n"
        << "   Please Note that we assume the existence of merge, TRN, PSIPRED-SS, and PSP directories under "
           "<data dir>.\n"
        << "   This Program reads *.tor file from TRN dir, *.ss2 file from PSIPRED-SS dir, and *.psp file from PSP "
           "dir, \n"
        << "   and merging them into the *.pretag file under the merge directory. \n"
        << "-l : use labelCol. It specifies which column starting from col#13 in the trn file is used as the "
           "label(13+nLabelCol)\n"
        << "\t  is the actual column used.)\n"
        << "-s : 0-no secondary structure(default); 1-add Q3; 2-add Q8\n"
        << "-m : use score matrix instead of profile\n"
        << "-f list_file: read file from the list instead of search all the *.ss2 file from the data dir to get "
           "the list\n"
        << "-o : output_file. Indicates the output file name in the sub-folder named Merge under the data dir "
           "specified\n"
        << "-H : 1-add HHPred's neff value into the pretag file; 0-no neff. Default value is 0.\n"
        << "-M : given the maxcluster's matrix_file and center_file, we can generate 5 files *.l1, *.l2, .., *.l5 "
           "with list\n"
        << "\tof decoys and their gdt from the centroid of the cluster\n"
        << std::flush;
}

int quennelMain(int argc, char** argv, std::ostream& out, std::ostream& errStream) {
    LineEndTracker tracker(errStream.rdbuf());
    std::ostream err(&tracker);
    if (argc < 2) {
        Usage(err);
        return 0;
    }
    QuennelOptions o;
    bool haveMatrix = false, haveCentre = false;
    int c;
    while ((c = getopt(argc, argv, ":s:m:c:d:l:o:f:H:M:C:G:")) != -1) {
        err << "<" << static_cast<char>(c) << ">";
        switch (c) {
            case 'd':
                o.merge.dataDir = optarg;
                if (o.merge.dataDir.empty() || o.merge.dataDir.back() != '/') o.merge.dataDir += "/";
                err << "model_dir=" << o.merge.dataDir << std::endl;
                break;
            case 's': o.merge.ssMode = optionInt(optarg); o.ssText = optarg; break;
            case 'm': o.merge.scoreMatrix = optionInt(optarg) != 0; break;
            case 'c': o.merge.properties = optionInt(optarg) != 0; break;
            case 'l': o.merge.labelColumn = optionInt(optarg); o.labelText = optarg; break;
            case 'o': o.outputFile = optarg; break;
            case 'f': o.listFile = optarg; break;
            case 'H': o.merge.addNeff = optionInt(optarg) != 0; break;
            case 'M': o.matrixFile = optarg; haveMatrix = true; break;
            case 'C': o.centreFile = optarg; haveCentre = true; break;
            case 'G': o.cutoff = std::strtod(optarg, nullptr); break;
            default:  // '?' unknown option, ':' missing argument
                Usage(err);
                return 255;
        }
    }
    // The message stands on a line of its own, after what the run printed.
    auto report = [&](std::ostream& stream, const std::string& message) {
        out.flush();
        if (!tracker.atLineStart()) err << std::endl;
        stream << message << std::endl;
    };
    try {
        checkOptionValues(o.merge, o.ssText, o.labelText);
        if (haveMatrix) {
            if (haveCentre)
                GenerateClusterList(o.merge.dataDir + o.matrixFile, o.merge.dataDir + o.centreFile, o.cutoff, err);
            return 0;
        }
        merge_train(o, out, err);
    } catch (const FatalError& e) {
        report(e.stream() == ErrorStream::Stdout ? out : err, e.what());
        return e.status();
    } catch (const std::exception& e) {
        // A reader's failure (a stream error, memory) ends the run in one line.
        report(err, std::string("quennel: ") + e.what());
        return 1;
    }
    return 0;
}
