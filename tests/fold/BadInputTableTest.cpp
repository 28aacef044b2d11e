// The programs against damaged inputs: for every file a run reads and each
// way a file arrives damaged, the one outcome a user may expect. Refused: a
// non-zero status, a line naming the file, no decoy and no temporary file.
// The same run: a file saved with CRLF line ends or with one very long (but
// otherwise valid) line folds exactly as the plain file does. The defaults:
// a file the run may go without, when unusable, gives the run without it.
// A folder or a device in place of a file is the file missing, and a line
// longer than any file holds is refused before it is stored.
// Runs: the run goes to its end and writes complete decoys.
#include "fold/DamagedRun.h"
#include "fold/FoldRunUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace badinput {

using damagedrun::baseName;
using damagedrun::linesNaming;
using damagedrun::randomBytes;
using damagedrun::sanitizerReport;
using damagedrun::tail;
using foldrun::slurp;
using foldrun::Work;

const std::string kData = TESSARIN_TEST_DATA;
const std::string kExamples = kData + "/../../examples";

// Which run a row's file belongs to: the gated theta/tau fixture, the
// CRF-path one, the gated one with each family of energy terms, a
// refinement of a model and a run given a native structure.
enum class Run {
    Gated, Crf, Dope, DopeBeta, Tavik, Refine, Native,
    DopeX, Bmk, DopeBack, DopePW, Esp, EspNew, Tsp, Ddfire
};

// An energy-term run: its weight lines and the tables and settings its
// terms read from ./config/, all taken from the example's. No key creates
// the propeller-wash term, so no run reads dope-PW-RAMA.cfg or its tables.
struct TermRun {
    Run run;
    const char* weights;
    std::vector<std::string> tables;
};

std::vector<std::string> withStem(const char* stem, std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(std::string(stem) + n);
    return out;
}

const std::vector<TermRun>& termRuns() {
    static const std::vector<TermRun> runs = {
        {Run::Dope, "ENERGY_WEIGHT_DOPE = 0.024\n", {"dope.par"}},
        {Run::DopeBeta, "ENERGY_WEIGHT_DOPE_BETA = 0.099\n", {"dope-CB.par", "dope-CB-analysis.cfg"}},
        {Run::Tavik,
         "ENERGY_WEIGHT_TAVIK_SHORT14 = 0.42\nENERGY_WEIGHT_TAVIK_SHORT15 = 0.42\nENERGY_WEIGHT_TAVIK_HB = 0.45\n"
         "ENERGY_WEIGHT_TAVIK_PAIR = 0.08\nENERGY_WEIGHT_TAVIK_ELECTRO = 1.0\nENERGY_WEIGHT_TAVIK_PROFILE = 0.67\n",
         {"contact3.comm", "contact_profile.comm", "CA13.comm", "CA14.comm", "CA14h.comm", "CA14s.comm", "CA15.comm",
          "CA15h.comm", "CA15s.comm"}},
        {Run::DopeX, "ENERGY_WEIGHT_DOPE_X = 0.2\n",
         [] {
             std::vector<std::string> t = withStem(
                 "dopeX-", {"esp.par", "EECDis2.par", "EECDis3.par", "EECDis4.par", "HHCDis2.par", "HHCDis3.par",
                            "HHCDis4.par", "AllOtherCDis2.par", "AllOtherCDis3.par", "AllOtherCDis4.par",
                            "EECDgt4p_CABp.par", "EECDgt4p_CABap.par", "EECDgt4p_CAB0.par", "EECDgt4ap_CABp.par",
                            "EECDgt4ap_CABap.par", "EECDgt4ap_CAB0.par", "AllOtherCDgt4_CABp.par",
                            "AllOtherCDgt4_CABap.par", "AllOtherCDgt4_CAB0.par"});
             t.push_back("dope-OD.cfg");
             return t;
         }()},
        {Run::Bmk, "ENERGY_WEIGHT_BMK = 3.3\n",
         [] {
             std::vector<std::string> t = {"BMKhbond-B.cfg"};
             for (const char* kind : {"Delta", "Theta", "Psi", "Chi"})
                 for (const char* ss : {"helix", "strand", "other"})
                     t.push_back(std::string("BMK-") + kind + "-" + ss + ".par");
             return t;
         }()},
        {Run::DopeBack, "ENERGY_WEIGHT_DOPE_BACK = 0.13\n",
         withStem("dope-CB-back", {".cfg", "-sheet-sheet.par", "-sheet-helix.par", "-helix-helix.par", "-other.par"})},
        {Run::DopePW, "ENERGY_WEIGHT_DOPE_PW = 0.082\n",
         withStem("dope-PW-", {"analysis.cfg", "EE_cont.tab", "HH_cont.tab", "CC_cont.tab", "0EEap_ncont.tab",
                               "0EEp_ncont.tab", "0A_ncont.tab", "1A_ncont.tab", "2A_ncont.tab"})},
        {Run::Esp, "ENERGY_WEIGHT_ESP = 8.7\n", {"esp_dravin.par"}},
        {Run::EspNew, "ENERGY_WEIGHT_ESP_NEW = 1.0\n", {"new_esp.cfg"}},
        {Run::Tsp, "ENERGY_WEIGHT_TSP = 0.52\n", {"tsp1-3A.cfg", "tsp1-mode1.par"}},
        {Run::Ddfire, "ENERGY_WEIGHT_dDFIRE = 1\n", {"amino.dat", "dfire.1", "dDFIRE.cfg"}},
    };
    return runs;
}

const TermRun* termRun(Run run) {
    for (const TermRun& t : termRuns())
        if (t.run == run) return &t;
    return nullptr;
}

// The columns: the ways a file can arrive. The last five cells of a row
// are the same for every file: a folder, a device (/dev/zero), a FIFO in
// its place or a NUL byte in its middle is the file missing, and a line
// longer than any file holds (2 MB) is refused.
enum Column {
    Missing, Empty, Cut, Random, Crlf, LongLine, NaN, Inf, Negative, Huge,
    Folder, Device, Fifo, NulByte, TooLong, kColumns
};
const char* const kColumnNames[kColumns] = {"missing", "empty",  "cut short",  "random bytes", "CRLF",
                                            "1 MB line", "NaN",  "inf",        "negative",     "huge",
                                            "a folder", "a device", "a FIFO", "a NUL byte", "2 MB line"};
const int kListedColumns = Folder;

// What a cell expects. R refused (status 1, nothing in out/, a line naming
// the file that the plain run lacks); E refused as R, but the program ends
// with -1 (status 255); S the same decoys as the plain run; D the same
// decoys as the run without the file, and a damaged file says so where the
// missing one does (a line naming it that the plain run lacks); W runs to
// the end with complete decoys; '.' not applicable (the file holds no
// number). The missing file itself, where its run folds other decoys than
// the plain one, says so too, but for d: a file whose absence the program
// does not report (a potential's settings file). Discovery also prints d
// for a damaged file that runs as the missing one without a word where the
// missing one has one, and P for any other failing run.
struct Row {
    const char* file;    // path in the working folder
    Run run;
    const char* expect;  // one letter per column before Folder, in column order
    const char* number;  // a number of the file (a whole token) that the number columns replace
    int longLine;        // the line that gets the long lines' trailing blanks
};

char expected(const Row& row, Column column) {
    if (column == Folder || column == Device || column == Fifo || column == NulByte) return row.expect[Missing];
    return column == TooLong ? 'R' : row.expect[column];
}

// The files of a run: path in the working folder -> fixture.
std::map<std::string, std::string> inputs(Run run) {
    std::map<std::string, std::string> files = {
        {"in/2drp1.seq", kData + "/fold/2drp1/2drp1.seq"},
        {"in/2drp1.newss", kData + "/fold/2drp1/2drp1.newss"},
        {"in/2drp1.horiz", kData + "/fold/2drp1/2drp1.horiz"},
        {"in/2drp1.psp", kData + "/quennel/data/PSP/2drp1.psp"},
        {"fb5.txt", kData + "/sampler/models/clusters/fb5.txt"},
        {"frag.lib", kData + "/fold/2drp1/frag.lib"},
        {"config/RamaTypology.par", kExamples + "/config/RamaTypology.par"},
        {"probT.txt", kExamples + "/probT.txt"},
        {"2probT.txt", kExamples + "/2probT.txt"},
        {"m/BBQ.dat", kExamples + "/config/BBQ.dat"},
        {"m/config/sidechain.comm", kExamples + "/config/sidechain.comm"},
    };
    if (run == Run::Crf) {
        const std::string model = kData + "/sampler/models/crf-thetatau/";
        for (const char* name : {"option.txt", "model.txt", "templates.txt"}) files["m/" + std::string(name)] = model + name;
        files["in/2drp1.pretag"] = kData + "/sampler/models/pretag-tagged/2drp1.pretag";
    } else {
        const std::string model = kData + "/sampler/models/gated-thetatau/";
        for (const char* name : {"option.txt", "cnf.weights", "cnf_label.dat"})
            files["m/" + std::string(name)] = model + name;
        files["in/2drp1.pretag"] = kData + "/sampler/models/pretag-numeric/2drp1.pretag";
    }
    if (run == Run::Refine) {
        files["model.pdb"] = kData + "/refine/2drp1.pdb";
        files["seg.pir"] = kData + "/refine/seg.pir";
    }
    if (run == Run::Native) files["native.pdb"] = kData + "/refine/2drp1.pdb";
    if (const TermRun* t = termRun(run))
        for (const std::string& name : t->tables) files["config/" + name] = kExamples + "/config/" + name;
    return files;
}

std::string configuration(Run run) {
    std::string text =
        "# A fold fixture with every input in the working folder\n"
        "crfModelDir = m\ncrfOptionFile = option.txt\ncrfFeatureTemplateFile = templates.txt\n"
        "fragLen = 5\nlibLen = 3\ninterval = 1\nfragLibFile = frag.lib\n"
        "SeqPath = in\nSSPath = in\nPretagPath = in\nthetaTauClusterFile = fb5.txt\n"
        "MAXIMUM_ITERATION = 40\nANNEAL_STEPS = 8\nSTART_TEMPERATION = 500\nEND_TEMPERATION = 380\n";
    if (const TermRun* t = termRun(run)) text += t->weights;
    return text;
}

struct Outcome {
    int status = -1;  // -1 for a death by a signal
    int raw = -1;     // the wait status
    std::string err;
    std::vector<std::string> decoys;  // contents, sorted
    std::vector<std::string> names;   // every entry of out/
};

// Files replaced in a run: path -> content (nullopt: the file is absent;
// kFolder, kDevice, kFifo: a folder, a link to /dev/zero, a FIFO no one writes).
typedef std::map<std::string, std::optional<std::string>> Replacements;
const std::string kFolder("\0folder", 7);
const std::string kDevice("\0device", 7);
const std::string kFifo("\0fifo", 5);

// The energy terms count in the Metropolis search only: the greedy one
// shrinks the radius. Annealed, since without annealing a flat energy runs
// to the search's move cap.
std::string commandLine(Run run) {
    const bool terms = termRun(run) != nullptr;
    std::string options = terms ? "-a MCMC -s 1 " : "";
    if (run == Run::Refine) options = "-R model.pdb -S seg.pir ";
    if (run == Run::Native) options = "-n native.pdb ";
    return "-r 7 -f run.conf " + options + "-o out 2drp1";
}

// A working folder holding the run's inputs, with the replaced files.
std::unique_ptr<Work> prepare(Run run, const Replacements& replaced) {
    auto work = std::make_unique<Work>();
    unlink((work->path + "/config").c_str());
    // Files the run keeps intact are links to their fixtures (some tables
    // are megabytes); the replaced ones and run.conf are written.
    std::map<std::string, std::optional<std::string>> files = replaced;
    if (!files.count("run.conf")) files["run.conf"] = configuration(run);
    std::map<std::string, std::string> links;
    for (const auto& [path, source] : inputs(run))
        if (!files.count(path)) links[path] = source;
    auto place = [&](const std::string& path) {
        const std::string full = work->path + "/" + path;
        for (std::size_t slash = full.find('/', work->path.size() + 1); slash != std::string::npos;
             slash = full.find('/', slash + 1))
            mkdir(full.substr(0, slash).c_str(), 0755);
        return full;
    };
    for (const auto& [path, source] : links)
        EXPECT_EQ(symlink(source.c_str(), place(path).c_str()), 0) << path;
    for (const auto& [path, text] : files) {
        if (!text) continue;
        if (*text == kFolder)
            EXPECT_EQ(mkdir(place(path).c_str(), 0755), 0) << path;
        else if (*text == kDevice)
            EXPECT_EQ(symlink("/dev/zero", place(path).c_str()), 0) << path;
        else if (*text == kFifo)
            EXPECT_EQ(mkfifo(place(path).c_str(), 0644), 0) << path;
        else
            std::ofstream(place(path), std::ios::binary) << *text;
    }
    return work;
}

// One run of tessarin with the run's inputs and the replaced files.
Outcome runWith(Run run, const Replacements& replaced, std::string args = "") {
    if (args.empty()) args = commandLine(run);
    const std::unique_ptr<Work> folder = prepare(run, replaced);
    const Work& work = *folder;
    const Work::Result r = work.run(TESSARIN_PROGRAM, args);
    Outcome o;
    o.status = r.status;
    o.raw = r.raw;
    o.err = r.out + r.err;
    o.names = work.decoys();
    o.decoys = foldrun::contents(work, true);
    return o;
}

Outcome runWith(Run run, const std::string& file, const std::optional<std::string>& content) {
    return runWith(run, Replacements{{file, content}});
}

// The plain run of each configuration.
const Outcome& plainRun(Run run) {
    static std::map<Run, Outcome> done;
    auto it = done.find(run);
    if (it == done.end()) it = done.emplace(run, runWith(run, Replacements{})).first;
    return it->second;
}

// The run without a file.
const Outcome& runWithout(Run run, const std::string& file) {
    static std::map<std::pair<Run, std::string>, Outcome> done;
    const auto key = std::make_pair(run, file);
    auto it = done.find(key);
    if (it == done.end()) it = done.emplace(key, runWith(run, file, std::nullopt)).first;
    return it->second;
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The text with blanks added at the end of the given line.
std::string withLongLine(const std::string& text, int line, std::size_t blanks) {
    std::size_t end = 0;
    for (int i = 0; i <= line; ++i) {
        end = text.find('\n', i == 0 ? 0 : end + 1);
        if (end == std::string::npos) return text + std::string(blanks, ' ');
    }
    return text.substr(0, end) + std::string(blanks, ' ') + text.substr(end);
}

// Whether the line holding position at is a comment ('#' its first non-blank).
bool inComment(const std::string& text, std::size_t at) {
    const std::size_t start = text.rfind('\n', at);
    const std::size_t first = text.find_first_not_of(" \t", start == std::string::npos ? 0 : start + 1);
    return first != std::string::npos && text[first] == '#';
}

// The text with the first whole-token occurrence of number outside a
// comment replaced.
std::string replaceNumber(const std::string& text, const std::string& number, const std::string& by) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '='; };
    for (std::size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1)) {
        const bool before = at == 0 || blank(text[at - 1]);
        const bool after = at + number.size() == text.size() || blank(text[at + number.size()]);
        if (before && after && !inComment(text, at)) return text.substr(0, at) + by + text.substr(at + number.size());
    }
    ADD_FAILURE() << "no token " << number;
    return text;
}

std::optional<std::string> damaged(const Row& row, Column column) {
    const std::string source = row.file == std::string("run.conf") ? configuration(row.run)
                                                                  : slurp(inputs(row.run).at(row.file));
    switch (column) {
        case Missing: return std::nullopt;
        case Empty: return std::string();
        case Cut: return source.substr(0, source.size() / 2);
        case Random: return randomBytes();
        case Crlf: return crlf(source);
        // A line of 1 MB is read (the longest line of a shipped file is
        // 38 kB); one of 2 MB is more than any file holds.
        case LongLine: return withLongLine(source, row.longLine, 1000000);
        case TooLong: return withLongLine(source, row.longLine, 2000000);
        case Folder: return kFolder;
        case Device: return kDevice;
        case Fifo: return kFifo;
        case NulByte: return source.substr(0, source.size() / 2) + '\0' + source.substr(source.size() / 2);
        case NaN: return replaceNumber(source, row.number, "nan");
        case Inf: return replaceNumber(source, row.number, "inf");
        case Negative:
            return replaceNumber(source, row.number,
                                 row.number[0] == '-' ? std::string(row.number + 1) : "-" + std::string(row.number));
        case Huge: return replaceNumber(source, row.number, "1e300");
        default: return source;
    }
}

const Outcome& plainRun(Run run);

// Whether a run says something of the file that the plain run does not.
bool warnsOf(const Outcome& o, Run run, const std::string& file) {
    return damagedrun::warnsOf(o.err, plainRun(run).err, file);
}

// Why the run is not a refusal of the row's file, or "" when it is one.
std::string refusalFault(const Outcome& o, const Row& row, bool minusOneAllowed) {
    return damagedrun::refusalFault({o.raw, o.err, o.names}, plainRun(row.run).err, row.file, minusOneAllowed);
}

void check(const Row& row, Column column) {
    char expect = expected(row, column);
    if (expect == '.') return;
    const std::string what = std::string(row.file) + ", " + kColumnNames[column];
    const Outcome o =
        column == Missing ? runWithout(row.run, row.file) : runWith(row.run, row.file, damaged(row, column));
    EXPECT_FALSE(sanitizerReport(o.err)) << what << "\n" << tail(o.err);
    // A folder, a device or a FIFO says what the missing file says.
    if (column == Folder || column == Device || column == Fifo) {
        for (const std::string& line : linesNaming(runWithout(row.run, row.file).err, row.file))
            EXPECT_NE(("\n" + o.err).find("\n" + line + "\n"), std::string::npos) << what << ": no line \"" << line << "\"";
    }
    for (const std::string& name : o.names)
        EXPECT_EQ(name.find("/.tessarin-"), std::string::npos) << what << ": a temporary file is left: " << name;
    switch (expect) {
        case 'R':
        case 'E':
            EXPECT_EQ(refusalFault(o, row, expect == 'E'), "") << what << ": not a refusal\n" << tail(o.err);
            break;
        case 'S':
        case 'D':
        case 'd': {
            // The missing file that changes the result says so, but where
            // the program leaves its absence unreported.
            if (column == Missing && expect == 'D' && o.decoys != plainRun(row.run).decoys) {
                EXPECT_TRUE(warnsOf(o, row.run, row.file))
                    << what << ": runs otherwise than the plain run, but no line says why\n" << tail(o.err);
            }
            if (expect == 'd') expect = 'D';
            const Outcome& twin = expect == 'S' ? plainRun(row.run) : runWithout(row.run, row.file);
            // A damaged file that runs as the missing one says so, as the
            // missing one does: never a silent change of result.
            if (expect == 'D' && column != Missing && warnsOf(twin, row.run, row.file)) {
                EXPECT_TRUE(warnsOf(o, row.run, row.file))
                    << what << ": runs as without the file, but no line says so\n" << tail(o.err);
            }
            ASSERT_EQ(twin.status, 0) << what << ": the run it is compared with fails\n" << tail(twin.err);
            EXPECT_EQ(o.status, 0) << what << "\n" << tail(o.err);
            EXPECT_FALSE(o.decoys.empty()) << what;
            EXPECT_TRUE(o.decoys == twin.decoys) << what << ": the decoys differ from "
                                                 << (expect == 'S' ? "the plain run's" : "the run without the file");
            break;
        }
        case 'W':
            EXPECT_EQ(o.status, 0) << what << "\n" << tail(o.err);
            EXPECT_FALSE(o.decoys.empty()) << what;
            for (const std::string& text : o.decoys) {
                // Complete: every record readable, every residue, and (but in
                // a refinement, which keeps the model's own geometry outside
                // its segments) a clash-free trace with a finite energy. How
                // well BBQ places the backbone on the trace the damaged energy
                // steered to is the fold runs' concern, not the reader's.
                const decoycheck::Decoy d = decoycheck::parse(text);
                EXPECT_EQ(d.error, "") << what;
                ASSERT_EQ(d.ca.size(), foldrun::kSequence.size()) << what;
                if (row.run == Run::Refine) continue;
                for (std::size_t i = 0; i < d.ca.size(); ++i)
                    EXPECT_EQ(d.caResidue[i], foldrun::residueName(foldrun::kSequence[i])) << what << " " << i;
                EXPECT_EQ(decoycheck::clashes(d.ca), 0) << what;
                EXPECT_TRUE(d.hasEnergy) << what;
            }
            break;
        default: ADD_FAILURE() << "unknown expectation " << expect;
    }
}

// A run goes on without the label statistics, the profile, the side-chain
// centres, the basin typology and the native structure, and an energy table
// that cannot be read gives no records (one warning): those rows expect the
// run without the file, and a file of them that is not whole (emptied, cut
// short, overwritten) reads as missing, with a line naming it, as does a
// table holding a number that is not finite or that its field's type cannot
// hold; in a settings field such a real is refused. A potential's settings
// file that is missing leaves the defaults without a word (d).
//                                                          missing, empty, cut, random, CRLF, long, NaN, inf, -, huge
const Row kRows[] = {
    // The number is MAXIMUM_ITERATION: not finite, refused before the set-up;
    // negative, the greedy search makes no move (one warning); 1e300 reads as
    // 1 (one warning).
    {"run.conf", Run::Gated, "RRRRSSRRWW", "40", 0},
    {"in/2drp1.seq", Run::Gated, "RRRRSS....", "", 0},
    {"in/2drp1.newss", Run::Gated, "RRRRSS....", "", 0},
    // Confidences short of the sequence end the run, as the missing file does.
    {"in/2drp1.horiz", Run::Gated, "RRRRSS....", "", 2},
    {"in/2drp1.psp", Run::Gated, "DDDDSS....", "", 0},
    {"in/2drp1.pretag", Run::Gated, "RRRRSSRRWW", "0.10", 1},
    // The CRF path cannot open the pretag: the program ends with -1.
    {"in/2drp1.pretag", Run::Crf, "ERRRSSWWWR", "0.10", 1},
    {"m/option.txt", Run::Gated, "RRRRSSRRRR", "2", 1},
    {"m/cnf.weights", Run::Gated, "RRRRSSRRWW", "-0.23795862", 0},
    {"m/cnf_label.dat", Run::Gated, "RRRRSS....", "", 0},
    {"m/model.txt", Run::Crf, "RRRRSS....", "", 0},
    {"m/templates.txt", Run::Crf, "RRRRSS....", "", 0},
    {"m/BBQ.dat", Run::Gated, "RRRRSSRRWW", "1.113", 0},
    {"m/config/sidechain.comm", Run::Gated, "DDDDSSRRWR", "0.124", 0},
    // A file that ends before "</FB5_Emission>" ends the run, as the missing one does.
    {"fb5.txt", Run::Gated, "RRRRSSRRWW", "150.0", 0},
    // A library short of libLen x fragLen records ends the run, as the missing one does.
    {"frag.lib", Run::Gated, "RRRRSSRRWW", "-1.425", 0},
    // The fixture's fold meets no basin a number column changes; a length
    // that is not finite makes the typology missing.
    {"config/RamaTypology.par", Run::Gated, "DDDDSSDDSS", "140", 0},
    {"probT.txt", Run::Refine, "DDDDSSDDDD", "0.444882", 0},
    {"2probT.txt", Run::Refine, "DDDDSSDDDD", "0.0296876", 0},
    // A line of any length reads: BALL is given the 80 columns of a record.
    {"model.pdb", Run::Refine, "RRRRSSRRWR", "-1.425", 0},
    // Text without a '-' marks no segment.
    {"seg.pir", Run::Refine, "RRRWSS....", "", 0},
    // The native trace changes no decoy (nothing reads it but the log).
    // Cut in half at a line end, it is a shorter structure and reads.
    {"native.pdb", Run::Native, "DDSDSSSSSS", "-1.425", 0},
    // A weight that is not a number leaves its term off (one warning); one
    // that makes the total energy not finite ends the run. (Cut in half,
    // this configuration names the fragment library "fr": the first row
    // covers a configuration cut short.)
    {"run.conf", Run::Dope, "RR.RSSWRWW", "0.024", 0},
    {"config/dope.par", Run::Dope, "DDDDSSDDWW", "-1.917", 0},
    {"config/dope-CB.par", Run::DopeBeta, "DDDDSSDDWW", "0.370", 0},
    {"config/dope-CB-analysis.cfg", Run::DopeBeta, "dDDDSSRRDW", "15.0", 3},
    // A table that ends before its last value or holds text where one
    // belongs is the table missing (one warning naming it and what it
    // lacked); the same holds for the ESP, torsion, hydrogen-bond and
    // network files below.
    {"config/contact3.comm", Run::Tavik, "DDDDSSDDWW", "0.0000", 0},
    {"config/contact_profile.comm", Run::Tavik, "DDDDSSDDWW", "-1.1644", 0},
    {"config/CA14.comm", Run::Tavik, "DDDDSSDDWW", "0.1099", 0},
    {"config/CA13.comm", Run::Tavik, "DDDDSSDDWW", "-0.3794", 1},
    {"config/CA14h.comm", Run::Tavik, "DDDDSSDDWW", "3.0000", 1},
    {"config/CA14s.comm", Run::Tavik, "DDDDSSDDWW", "0.0000", 1},
    {"config/CA15.comm", Run::Tavik, "DDDDSSDDWW", "3.0000", 1},
    {"config/CA15h.comm", Run::Tavik, "DDDDSSDDWW", "3.0000", 1},
    {"config/CA15s.comm", Run::Tavik, "DDDDSSDDWW", "0.0000", 1},
    // Settings files stop a run only for a real that is not a finite number:
    // unreadable, they leave the defaults. Cut in half, the lines left are
    // read, the last one too (a cut inside its value is not detected). A
    // negative cut-off reaches no bin (the run without the file).
    {"config/dope-OD.cfg", Run::DopeX, "dDWDSSRRDW", "15.0", 0},
    // A triple list short of its twenty rows or with anything but a whole
    // number of an int for an entry (nan, inf, 1e300 included) is the list
    // missing.
    {"config/dopeX-esp.par", Run::DopeX, "DDDDSSDDWD", "8", 0},
    // A pair table that falls short of its records (one cut short, none,
    // no line end after the last value) or holds a value that is not a
    // finite number is the table missing.
    {"config/dopeX-EECDis2.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-EECDis3.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-EECDis4.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-HHCDis2.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-HHCDis3.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-HHCDis4.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-AllOtherCDis2.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-AllOtherCDis3.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-AllOtherCDis4.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-EECDgt4p_CABp.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-EECDgt4p_CABap.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-EECDgt4p_CAB0.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-EECDgt4ap_CABp.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-EECDgt4ap_CABap.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-EECDgt4ap_CAB0.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-AllOtherCDgt4_CABp.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-AllOtherCDgt4_CABap.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/dopeX-AllOtherCDgt4_CAB0.par", Run::DopeX, "DDDDSSDDWW", "3.00", 0},
    {"config/BMKhbond-B.cfg", Run::Bmk, "dDDDSSRRWW", "1.0", 0},
    {"config/BMK-Delta-helix.par", Run::Bmk, "DDDDSSDDWW", "3.000", 0},
    {"config/BMK-Delta-strand.par", Run::Bmk, "DDDDSSDDWW", "2.497", 0},
    {"config/BMK-Delta-other.par", Run::Bmk, "DDDDSSDDWW", "2.171", 0},
    {"config/BMK-Theta-helix.par", Run::Bmk, "DDDDSSDDWW", "3.000", 0},
    {"config/BMK-Theta-strand.par", Run::Bmk, "DDDDSSDDWW", "3.000", 0},
    {"config/BMK-Theta-other.par", Run::Bmk, "DDDDSSDDWW", "3.000", 0},
    {"config/BMK-Psi-helix.par", Run::Bmk, "DDDDSSDDWW", "3.000", 0},
    {"config/BMK-Psi-strand.par", Run::Bmk, "DDDDSSDDWW", "3.000", 0},
    {"config/BMK-Psi-other.par", Run::Bmk, "DDDDSSDDWW", "3.000", 0},
    {"config/BMK-Chi-helix.par", Run::Bmk, "DDDDSSDDWW", "2.208", 0},
    {"config/BMK-Chi-strand.par", Run::Bmk, "DDDDSSDDWW", "0.783", 0},
    {"config/BMK-Chi-other.par", Run::Bmk, "DDDDSSDDWW", "0.050", 0},
    // A bin count of 0 or below leaves every basin table without bins. Cut
    // in half, the lines left are read but for the last, which has no line
    // end (one warning).
    {"config/dope-CB-back.cfg", Run::DopeBack, "dDWDSSDDDW", "30", 0},
    {"config/dope-CB-back-sheet-sheet.par", Run::DopeBack, "DDDDSSDDWW", "3.000", 0},
    {"config/dope-CB-back-sheet-helix.par", Run::DopeBack, "DDDDSSDDWW", "3.000", 0},
    {"config/dope-CB-back-helix-helix.par", Run::DopeBack, "DDDDSSDDWW", "3.000", 0},
    {"config/dope-CB-back-other.par", Run::DopeBack, "DDDDSSDDWW", "3.000", 0},
    {"config/dope-PW-analysis.cfg", Run::DopePW, "dDDDSSWWWW", "15", 0},
    {"config/dope-PW-EE_cont.tab", Run::DopePW, "DDDDSSDDWW", "3.00", 0},
    {"config/dope-PW-HH_cont.tab", Run::DopePW, "DDDDSSDDWW", "3.00", 0},
    {"config/dope-PW-CC_cont.tab", Run::DopePW, "DDDDSSDDWW", "3.00", 0},
    {"config/dope-PW-0EEap_ncont.tab", Run::DopePW, "DDDDSSDDWW", "3.00", 0},
    {"config/dope-PW-0EEp_ncont.tab", Run::DopePW, "DDDDSSDDWW", "3.00", 0},
    {"config/dope-PW-0A_ncont.tab", Run::DopePW, "DDDDSSDDWW", "3.00", 0},
    {"config/dope-PW-1A_ncont.tab", Run::DopePW, "DDDDSSDDWW", "3.00", 0},
    {"config/dope-PW-2A_ncont.tab", Run::DopePW, "DDDDSSDDWW", "3.00", 0},
    {"config/esp_dravin.par", Run::Esp, "DDDDSSDDWW", "-0.197", 0},
    // Missing, or holding less than its header, weights and reference lines
    // need, the network term scores 0; a number the layout cannot take (here
    // num_params:) is refused.
    {"config/new_esp.cfg", Run::EspNew, "DDDDSSRRRR", "4050", 5},
    // The profile block (columns 72 to 151) feeds the network term: a file
    // short of the sequence runs as the missing one (one line), a block that
    // does not begin with 20 whole numbers is refused.
    {"in/2drp1.psp", Run::EspNew, "DDDDSSRRWR", "47", 4},
    // A torsion grid needs at least one bin.
    {"config/tsp1-3A.cfg", Run::Tsp, "dDDDSSRRRW", "36", 0},
    {"config/tsp1-mode1.par", Run::Tsp, "DDDDSSDDWW", "1.572", 1},
    // dDFIRE cannot run without its atom kinds and counts; the count file's
    // layout follows the kinds, and a count that is not a finite number is
    // refused. A negative count is an empty one.
    {"config/amino.dat", Run::Ddfire, "RRRRSSRRRR", "1", 6},
    {"config/dfire.1", Run::Ddfire, "RRRRSSRRWW", "0.00140906", 1},
    {"config/dDFIRE.cfg", Run::Ddfire, "dDDDSSRRWW", "0.5", 0},
};

// A row prints as its file in test names and messages.
void PrintTo(const Row& row, std::ostream* out) { *out << row.file; }

class BadInput : public testing::TestWithParam<Row> {};

// The letter of what a cell does.
char observed(const Row& row, Column column) {
    const Outcome o = runWith(row.run, row.file, damaged(row, column));
    if (getenv("BADINPUT_VERBOSE")) {
        const std::string t = o.err.substr(o.err.size() > 300 ? o.err.size() - 300 : 0);
        printf("VERBOSE %s, %s: status %d: ...%s\n", row.file, kColumnNames[column], o.status, t.substr(t.rfind('\n', t.size() - 2) + 1).c_str());
    }
    if (sanitizerReport(o.err)) return 'X';
    if (o.status != 0)
        return refusalFault(o, row, false).empty() ? 'R' : refusalFault(o, row, true).empty() ? 'E' : 'P';
    // A file cut short, empty or random is damaged even where the run
    // without it folds as the plain one: 'D' before 'S' for those.
    if (column == Missing)
        return o.decoys == plainRun(row.run).decoys || warnsOf(o, row.run, row.file) ? 'D' : 'd';
    const bool damage = column == Empty || column == Cut || column == Random;
    if (!damage && o.decoys == plainRun(row.run).decoys) return 'S';
    const Outcome& without = runWithout(row.run, row.file);
    if (o.decoys == without.decoys)
        // 'd': as without the file, but silent where the missing file is not.
        return warnsOf(o, row.run, row.file) || !warnsOf(without, row.run, row.file) ? 'D' : 'd';
    if (o.decoys == plainRun(row.run).decoys) return 'S';
    return o.decoys.empty() ? 'Q' : 'W';
}

// BADINPUT_DISCOVER=1 prints the letters each row's cells give, for
// writing a new row, instead of checking them.
TEST_P(BadInput, EachDamageGetsItsOutcome) {
    const Row& row = GetParam();
    if (getenv("BADINPUT_DISCOVER")) {
        std::string letters;
        for (int c = 0; c < kListedColumns; ++c)
            letters += row.number[0] || c < NaN ? observed(row, static_cast<Column>(c)) : '.';
        printf("DISCOVER %s %d %s\n", row.file, static_cast<int>(row.run), letters.c_str());
        return;
    }
    for (int c = 0; c < kColumns; ++c) {
#if defined(__SANITIZE_ADDRESS__)
        // A sanitized refinement runs ten times slower, and the label
        // statistics' rows hold one a cell: there they take the damages
        // that reach the most reading code, and the plain build runs every
        // cell.
        const bool sampled = c == Missing || c == Cut || c == Random || c == TooLong;
        if (row.run == Run::Refine && baseName(row.file).find("probT.txt") != std::string::npos && !sampled) continue;
#endif
        check(row, static_cast<Column>(c));
    }
}

std::string rowName(const testing::TestParamInfo<Row>& info) {
    std::string name = info.param.file;
    name += info.param.run == Run::Crf ? "_crf" : info.param.run == Run::EspNew ? "_esp_new" : "";
    if (name == "run.conf" && info.param.run != Run::Gated) name += "_weights";
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(kRows), rowName);

// The last non-empty line of a run's output.
std::string lastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Proteins too short to fold: refused with one line naming the sequence
// file, before any search.
TEST(RunBoundaries, ProteinsOfOneToThreeResiduesAreRefused) {
    const std::string seq = "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR";
    const std::string ss = "CEEEECCEEECCCCCCEECCHHHHHHHHHHHCCC";
    const std::string pretag = slurp(kData + "/sampler/models/pretag-numeric/2drp1.pretag");
    for (std::size_t n : {1u, 2u, 3u}) {
        std::istringstream rows(pretag.substr(pretag.find('\n') + 1));
        std::string cut = std::to_string(n) + "\n", line;
        for (std::size_t i = 0; i < n && std::getline(rows, line); ++i) cut += line + "\n";
        const Outcome o = runWith(Run::Gated, {{"in/2drp1.seq", ">2drp1\n" + seq.substr(0, n) + "\n"},
                                               {"in/2drp1.newss", ">2drp1\n" + ss.substr(0, n) + "\n"},
                                               {"in/2drp1.horiz", "Conf: " + std::string(n, '9') + "\n"},
                                               {"in/2drp1.pretag", cut}});
        EXPECT_EQ(o.status, 1) << n << "\n" << tail(o.err);
        EXPECT_EQ(lastLine(o.err), "in/2drp1.seq: " + std::to_string(n) + " residues; folding needs at least 4")
            << n << "\n" << tail(o.err);
        EXPECT_TRUE(o.names.empty()) << n;
        EXPECT_EQ(o.err.find("Generating"), std::string::npos) << n;
    }
}

// A weight whose text is no number leaves its term off, as a weight of 0
// does, with one warning naming key and value. A weight that makes the
// total energy not a finite number ends the run at the first evaluation,
// naming the term, before any decoy is written.
TEST(RunBoundaries, WeightsThatAreNotWeights) {
    const std::string weighted = configuration(Run::Dope);
    const Outcome off = runWith(Run::Dope, {{"run.conf", configuration(Run::Gated)}});  // no weight line
    ASSERT_EQ(off.status, 0) << tail(off.err);
    for (const std::string value : {"abc", "nan"}) {
        const Outcome o = runWith(Run::Dope, {{"run.conf", replaceNumber(weighted, "0.024", value)}});
        EXPECT_EQ(o.status, 0) << value << "\n" << tail(o.err);
        EXPECT_NE(o.err.find("\nENERGY_WEIGHT_DOPE: warning: the weight \"" + value + "\" is not a number; the term is off\n"),
                  std::string::npos)
            << value << "\n" << tail(o.err);
        EXPECT_TRUE(o.decoys == off.decoys) << value;
    }
    const Outcome o = runWith(Run::Dope, {{"run.conf", replaceNumber(weighted, "0.024", "1e308")}});
    EXPECT_EQ(o.status, 1) << tail(o.err);
    // The first chain scored (seed 7) has a positive DOPE energy.
    const std::string prefix =
        "\nrun.conf: the total energy is not a finite number (inf); weighted terms that are not: "
        "ENERGY_WEIGHT_DOPE (1e+308 x ";
    const std::size_t at = o.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << tail(o.err);
    const std::string line = o.err.substr(at + 1, o.err.find('\n', at + 1) - at - 1);
    EXPECT_EQ(line.substr(line.size() - 7), " = inf)") << line;
    EXPECT_TRUE(o.names.empty());
}

// The lines of text that hold part.
std::vector<std::string> linesHolding(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
}

// Search settings that leave the annealed Metropolis search no move keep
// their schedule (each decoy is the chain the clash removal ends with, the
// same for all of them with one seed) and say so in one line naming the
// setting. Values that are not finite numbers, or a fragment library larger
// than memory, are refused before the set-up with one line.
TEST(RunBoundaries, SearchSettingsThatDoNothingOrCannotBeUsed) {
    const std::string args = "-r 7 -a MCMC -s 1 -f run.conf -o out 2drp1";
    const std::string base = configuration(Run::Gated);
    const Outcome searched = runWith(Run::Gated, {}, args);
    ASSERT_EQ(searched.status, 0) << tail(searched.err);
    EXPECT_TRUE(linesHolding(searched.err, "no move").empty()) << tail(searched.err);

    const std::pair<const char*, const char*> idle[] = {
        {"START_TEMPERATION = 0", "run.conf: warning: START_TEMPERATION = 0 is not above END_TEMPERATION = 380 by "
                                  "more than 1.9 (END_TEMPERATION / 200): the search will make no move"},
        {"START_TEMPERATION = -1", "run.conf: warning: START_TEMPERATION = -1 is not above END_TEMPERATION = 380"},
        {"END_TEMPERATION = 600", "run.conf: warning: START_TEMPERATION = 500 is not above END_TEMPERATION = 600"},
        {"MAXIMUM_ITERATION = 0", "run.conf: warning: MAXIMUM_ITERATION = 0: the search will make no move"},
        {"MAXIMUM_ITERATION = -1", "run.conf: warning: MAXIMUM_ITERATION = -1: the search will make no move"},
    };
    std::vector<std::string> idleDecoys;
    for (const auto& [line, warning] : idle) {
        const Outcome o = runWith(Run::Gated, {{"run.conf", base + line + "\n"}}, args);
        EXPECT_EQ(o.status, 0) << line << "\n" << tail(o.err);
        const std::vector<std::string> said = linesHolding(o.err, "no move");
        ASSERT_EQ(said.size(), 1u) << line << "\n" << tail(o.err);
        EXPECT_EQ(said[0].rfind(warning, 0), 0u) << line << "\n" << said[0];
        EXPECT_EQ(o.decoys.size(), 2u) << line;
        if (idleDecoys.empty()) idleDecoys = o.decoys;
        EXPECT_TRUE(o.decoys == idleDecoys) << line << ": the decoys differ from those of " << idle[0].first;
    }
    EXPECT_FALSE(idleDecoys == searched.decoys);

    const std::pair<const char*, const char*> refused[] = {
        {"START_TEMPERATION = nan", "run.conf: START_TEMPERATION = nan is not a finite number"},
        {"END_TEMPERATION = inf", "run.conf: END_TEMPERATION = inf is not a finite number"},
        {"MAXIMUM_ITERATION = nan", "run.conf: MAXIMUM_ITERATION = nan is not a finite number"},
        {"libLen = 2000000000",
         "run.conf: libLen = 2000000000 with fragLen = 5 asks for a fragment library of 10000000000 records; the "
         "library holds at most 40000000"},
    };
    for (const auto& [line, message] : refused) {
        const Outcome o = runWith(Run::Gated, {{"run.conf", base + line + "\n"}}, args);
        EXPECT_EQ(o.status, 1) << line << "\n" << tail(o.err);
        EXPECT_EQ(lastLine(o.err), message) << line << "\n" << tail(o.err);
        EXPECT_EQ(o.err.find("checkpoint 4"), std::string::npos) << line;
        EXPECT_TRUE(o.names.empty()) << line;
    }
}

// A weight read in part keeps what is read, and an empty one leaves the
// term off, each with one warning naming it.
TEST(RunBoundaries, WeightsReadInPartOrNotAtAll) {
    const std::string weighted = configuration(Run::Dope);
    const Outcome plain = plainRun(Run::Dope);
    const Outcome off = runWith(Run::Dope, {{"run.conf", configuration(Run::Gated)}});
    ASSERT_EQ(off.status, 0) << tail(off.err);
    ASSERT_FALSE(plain.decoys == off.decoys);
    struct Case {
        const char* value;
        const Outcome* same;
        const char* warning;
    };
    const Case cases[] = {
        {"0.024abc", &plain, "run.conf: warning: ENERGY_WEIGHT_DOPE = 0.024abc is not wholly a number; 0.024 is used"},
        {"0.024,5", &plain, "run.conf: warning: ENERGY_WEIGHT_DOPE = 0.024,5 is not wholly a number; 0.024 is used"},
        {"", &off,
         "run.conf:17: warning: \"ENERGY_WEIGHT_DOPE\" has no value (a line holds a key and one value); the line is "
         "ignored"},
    };
    for (const Case& c : cases) {
        const Outcome o = runWith(Run::Dope, {{"run.conf", replaceNumber(weighted, "0.024", c.value)}});
        EXPECT_EQ(o.status, 0) << c.value << "\n" << tail(o.err);
        EXPECT_EQ(linesHolding(o.err, "ENERGY_WEIGHT_DOPE"), std::vector<std::string>{c.warning}) << c.value;
        EXPECT_TRUE(o.decoys == c.same->decoys) << c.value;
    }
}

// Whether the file holds text.
bool holds(const std::string& file, const std::string& text) { return slurp(file).find(text) != std::string::npos; }

// The complete decoys of a folder; a temporary file fails the test.
std::vector<std::string> completeDecoys(const Work& work, const std::string& what) {
    std::vector<std::string> names;
    for (const std::string& f : work.decoys()) {
        EXPECT_EQ(f.find("/.tessarin-"), std::string::npos) << what << ": a temporary file is left: " << f;
        foldrun::checkDecoy(f, true, what);
        names.push_back(f);
    }
    return names;
}

// Decoy names are the protein name, up to ten digits and ".pdb": a name
// whose decoys the file system cannot name is refused before the set-up,
// though its input files (shorter suffixes) exist. One four characters
// shorter makes decoys of 255 characters.
TEST(RunBoundaries, DecoyNamesOverTheNameLimitAreRefusedFirst) {
    for (const std::size_t length : {245u, 241u}) {
        const std::string name = "p" + std::string(length - 1, 'x');
        const std::unique_ptr<Work> work = prepare(Run::Gated, {});
        for (const char* suffix : {".seq", ".newss", ".horiz", ".psp", ".pretag"})
            ASSERT_EQ(symlink(("2drp1" + std::string(suffix)).c_str(), (work->path + "/in/" + name + suffix).c_str()), 0);
        const Work::Result r = work->run(TESSARIN_PROGRAM, "-r 7 -f run.conf -o out " + name);
        const std::vector<std::string> files = work->decoys();
        if (length == 245) {
            EXPECT_EQ(r.status, 1) << tail(r.err);
            EXPECT_EQ(lastLine(r.err), "out/" + name +
                                           "4294967295.pdb: a decoy name this long cannot be created in the output "
                                           "folder (-o): File name too long");
            EXPECT_EQ(r.err.find("checkpoint 4"), std::string::npos);
            EXPECT_TRUE(files.empty());
        } else {
            EXPECT_EQ(r.status, 0) << tail(r.err);
            ASSERT_EQ(completeDecoys(*work, "a 241-character name").size(), 2u);
        }
    }
}

// Ctrl-C or SIGTERM during the first search, while the first decoy is being
// written (its temporary file is there) and during the second search, and a
// closed terminal (SIGHUP), Ctrl-\ (SIGQUIT) or a reader gone (SIGPIPE) too:
// the process ends by the signal, and out/ holds the decoys finished before
// it, complete, and nothing else. The Metropolis search without annealing runs
// its million moves on the fixture's flat energy, seconds a decoy: room
// enough that each moment is still on when the signal comes.
TEST(RunBoundaries, AnInterruptLeavesOnlyCompleteDecoys) {
    enum Moment { FirstSearch, Writing, SecondSearch };
    const std::pair<int, Moment> cases[] = {
        {SIGINT, FirstSearch}, {SIGTERM, FirstSearch}, {SIGINT, Writing},  {SIGTERM, SecondSearch},
        {SIGHUP, Writing},     {SIGQUIT, FirstSearch}, {SIGPIPE, Writing}};
    for (const auto& [signal, moment] : cases) {
#if defined(__SANITIZE_ADDRESS__)
        // A sanitized search runs ten times slower and each case that waits
        // for a decoy costs minutes there: the other signals share the
        // handler of SIGINT and SIGTERM (the decoy output tests send each
        // one), and the plain build runs them end to end.
        if (signal != SIGINT && signal != SIGTERM) continue;
#endif
        const char* const names[] = {" in the first search", " while a decoy is written", " in the second search"};
        const std::string what = std::string(strsignal(signal)) + names[moment];
        const std::unique_ptr<Work> work = prepare(Run::Gated, {});
        const std::string log = work->path + "/stderr.txt";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(work->path.c_str()) != 0) _exit(126);
            const rlimit noCore = {0, 0};  // SIGQUIT would dump one
            setrlimit(RLIMIT_CORE, &noCore);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(TESSARIN_PROGRAM, TESSARIN_PROGRAM, "-r", "7", "-a", "MCMC", "-f", "run.conf", "-o", "out", "2drp1",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The temporary decoy lives for a millisecond or so: its creation
        // is watched for, not polled.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, (work->path + "/out").c_str(), IN_CREATE), 0);
        auto temporaryDecoyCreated = [&] {
            alignas(inotify_event) char events[4096];
            bool created = false;
            for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    created = created || (e->len > 0 && std::string(e->name).rfind(".tessarin-decoy-", 0) == 0);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            return created;
        };
        auto reachedMoment = [&] {
            if (moment == FirstSearch) return holds(log, "checkpoint 5");
            if (moment == Writing) return temporaryDecoyCreated();
            for (const std::string& f : work->decoys())
                if (f.find("/.tessarin-") == std::string::npos) return true;
            return false;
        };
        bool reached = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!reached && std::chrono::steady_clock::now() < deadline) {
            reached = reachedMoment();
            if (!reached) {
                pollfd p{watch, POLLIN, 0};
                poll(&p, 1, moment == Writing ? 10 : 1);
            }
            if (!reached && waitpid(child, nullptr, WNOHANG) == child) {
                close(watch);
                FAIL() << what << ": the run ended first\n" << tail(slurp(log));
            }
        }
        close(watch);
        ASSERT_TRUE(reached) << what;
        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": status " << status;
        const std::size_t complete = completeDecoys(*work, what).size();
        // A decoy being written is either published before the signal or removed.
        if (moment == Writing)
            EXPECT_LE(complete, 1u) << what;
        else
            EXPECT_EQ(complete, moment == SecondSearch ? 1u : 0u) << what;
    }
}

// A decoy name that is taken is never overwritten: the run draws another.
// Decoy numbers come from the process id and /dev/urandom; in a mount and
// process namespace of its own the program is process 1 and reads a FIFO
// in place of the device, whose first values name the taken file.
TEST(RunBoundaries, ATakenDecoyNameIsNeverOverwritten) {
    if (geteuid() != 0 ||
        std::system("unshare --mount --pid --fork sh -c 'mount --bind /dev/null /dev/null' 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and unshare (mount and process namespaces)";
    const std::unique_ptr<Work> work = prepare(Run::Gated, {});
    // The bytes 01 61 62 63 (a little-endian number) three times, then
    // fresh values, one per opening of the device.
    const std::uint32_t drawn = 0x63626101u;
    const std::uint32_t taken = 1u * 1u + drawn * drawn;  // the decoy number of process 1, wrapping
    const std::string takenPath = work->path + "/out/2drp1" + std::to_string(taken) + ".pdb";
    std::ofstream(takenPath) << "taken\n";
    std::ofstream(work->path + "/in-namespace.sh")
        << "mkfifo urandom && mount --bind urandom /dev/urandom || exit 3\n"
           // A reader that closes before the write would end the writer by
           // SIGPIPE and leave the next opening waiting forever; the writer
           // ends with the namespace when the program does.
           "( trap '' PIPE; i=0; while :; do i=$((i+1));\n"
           "  if [ $i -le 3 ]; then printf '\\001abc'; else printf \"\\\\$(printf %o $((i % 200 + 20)))xyz\"; fi"
           " > urandom 2>/dev/null; done ) &\n"
        << "exec '" << TESSARIN_PROGRAM << "' -r 7 -f run.conf -o out 2drp1\n";
    const Work::Result r = work->run("timeout", "300 unshare --mount --pid --fork sh in-namespace.sh");
    ASSERT_EQ(r.status, 0) << tail(r.err);
    EXPECT_EQ(slurp(takenPath), "taken\n");
    std::size_t written = 0;
    for (const std::string& f : work->decoys()) {
        if (f == takenPath) continue;
        EXPECT_EQ(f.find("/.tessarin-"), std::string::npos) << "a temporary file is left: " << f;
        foldrun::checkDecoy(f, true, "beside a taken name");
        ++written;
    }
    EXPECT_EQ(written, 2u);
}

// A disk that fills up ends the run with the system's reason, and no decoy
// or temporary file is left. A 64 kB file system of its own, filled before
// the run, in a mount namespace.
TEST(RunBoundaries, AFullDiskEndsTheRunWithTheReason) {
    if (geteuid() != 0 || std::system("unshare --mount sh -c 'mount -t tmpfs -o size=64k none /mnt' 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and unshare (a mount namespace)";
    const std::unique_ptr<Work> work = prepare(Run::Gated, {});
    std::ofstream(work->path + "/full-disk.sh")
        << "mount -t tmpfs -o size=64k none out || exit 3\n"
           "cat /dev/zero > out/filler 2>/dev/null\n"
        << "'" << TESSARIN_PROGRAM << "' -r 7 -f run.conf -o out 2drp1\n"
        << "status=$?\nls -A out > left.txt\nexit $status\n";
    const Work::Result r = work->run("unshare", "--mount sh full-disk.sh");
    EXPECT_EQ(r.status, 1) << tail(r.err);
    const std::size_t at = r.err.find(".pdb: cannot write the decoy file (No space left on device)\n");
    ASSERT_NE(at, std::string::npos) << tail(r.err);
    EXPECT_EQ(r.err.compare(r.err.rfind('\n', at) + 1, 9, "out/2drp1"), 0) << tail(r.err);
    EXPECT_EQ(slurp(work->path + "/left.txt"), "filler\n");
}

// An output folder the run cannot use is refused before any input is read.
TEST(RunBoundaries, UnusableOutputFoldersAreRefused) {
    struct Case {
        const char* folder;
        const char* line;
    };
    // /proc takes no new file, not even from root: a folder that is not writable.
    const Case cases[] = {
        {"missing", "missing: cannot use the output folder (-o): No such file or directory"},
        {"run.conf", "run.conf: the output folder (-o) is not a folder"},
        {"/proc", "/proc: cannot create decoys in the output folder (-o): "},
    };
    for (const Case& c : cases) {
        const Outcome o = runWith(Run::Gated, {}, std::string("-r 7 -f run.conf -o ") + c.folder + " 2drp1");
        EXPECT_EQ(o.status, 1) << c.folder << "\n" << tail(o.err);
        EXPECT_EQ(lastLine(o.err).rfind(c.line, 0), 0u) << c.folder << "\n" << tail(o.err);
        EXPECT_TRUE(o.names.empty()) << c.folder;
    }
}

}  // namespace badinput
