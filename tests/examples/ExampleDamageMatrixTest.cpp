// The example run folder against damaged files: every file a fold of the
// example reads (with every energy term on, the native given) and every file
// of tessarin2's model, each missing, a folder, a device, a FIFO, empty,
// random bytes, cut in half or holding a 2 MB line. A damaged file ends the
// run exactly as the missing file does (the same status and decoys, and a
// line naming the file wherever the missing one gets one), or it is refused
// (status 1, nothing in out/, a line naming the file that the plain run
// lacks; never a death by a signal or the time limit), or it folds exactly
// as the intact file: never a changed result without a word. The missing
// file itself is refused, changes nothing, or says why the result changed
// (but a potential's settings file, whose absence goes unreported).
//
// The whole matrix, every damage of every file, is 768 runs and a plain one
// per file: about 6 CPU minutes.
#include "fold/DamagedRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace damagematrix {

namespace fs = std::filesystem;
using damagedrun::baseName;
using damagedrun::tail;

const fs::path kExamples = fs::path(TESSARIN_TEST_DATA) / ".." / ".." / "examples";

enum class Program { Tessarin, Tessarin2 };

struct Target {
    std::string file;  // path in the run folder
    Program program;
};

enum Damage { Missing, Folder, Device, Fifo, Empty, Random, Cut, LongLine, kDamages };
const char* const kDamageNames[kDamages] = {"missing", "a folder",     "a device",  "a FIFO",
                                            "empty",   "random bytes", "cut in half", "a 2 MB line"};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The run configurations: the example's full energy with every term a key
// creates, and tessarin2's; a short annealing, since any table that counts
// changes the energy each decoy records.
std::string configuration(Program program) {
    const std::string source = slurp(kExamples / (program == Program::Tessarin ? "tessarin-full.conf" : "tessarin2.conf"));
    std::istringstream in(source);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ENERGY_WEIGHT_", 0) == 0) continue;
        if (line.rfind("ANNEAL_STEPS", 0) == 0) line = "ANNEAL_STEPS = 2";
        text += line + "\n";
    }
    if (program == Program::Tessarin) {
        std::istringstream weights(slurp(fs::path(TESSARIN_TEST_DATA) / "every-term-weights.conf"));
        for (std::string line; std::getline(weights, line);)
            if (line.rfind("ENERGY_WEIGHT_", 0) == 0) text += line + "\n";
        text += "ENERGY_WEIGHT_dDFIRE = 1\nENERGY_WEIGHT_ESP_NEW = 1\n";
    }
    return text;
}

const char* configurationName(Program program) { return program == Program::Tessarin ? "matrix.conf" : "matrix2.conf"; }

// Every regular file of the example folder a run reads, with its program:
// tessarin2's model files (model2/) for tessarin2, the rest for tessarin.
std::vector<Target> targets() {
    std::vector<Target> all;
    for (const char* folder : {"config", "model", "model2", "protein", "native", "data"})
        for (const fs::directory_entry& e : fs::directory_iterator(kExamples / folder))
            if (e.is_regular_file() && !e.is_symlink())
                all.push_back({std::string(folder) + "/" + e.path().filename().string(),
                               std::string(folder) == "model2" ? Program::Tessarin2 : Program::Tessarin});
    for (const char* file : {"probT.txt", "2probT.txt"}) all.push_back({file, Program::Tessarin});
    all.push_back({configurationName(Program::Tessarin), Program::Tessarin});
    all.push_back({configurationName(Program::Tessarin2), Program::Tessarin2});
    std::sort(all.begin(), all.end(), [](const Target& a, const Target& b) { return a.file < b.file; });
    return all;
}

// The example folder rebuilt in a temporary folder: its folders made, its
// links copied as they are (model/config stays ../config), its files linked
// to, so that damaging config/X reaches every path that leads to it.
void mirror(const fs::path& from, const fs::path& to) {
    fs::create_directory(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        const fs::path target = to / e.path().filename();
        if (e.is_symlink())
            fs::create_symlink(fs::read_symlink(e.path()), target);
        else if (e.is_directory())
            mirror(e.path(), target);
        else
            fs::create_symlink(fs::absolute(e.path()), target);
    }
}

struct Outcome {
    int status = -1;                  // -1 for a death by a signal
    int raw = -1;                     // the wait status
    std::string log;                  // standard output and error
    std::vector<std::string> decoys;  // contents, sorted
    std::vector<std::string> names;   // every entry of out/
};

class RunFolder {
public:
    explicit RunFolder(Program program) {
        char pattern[] = "/tmp/tessarin-damage-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = made ? made : "";
        mirror(kExamples, path / "run");
        path /= "run";
        fs::create_directory(path / "out");
        std::ofstream(path / configurationName(program)) << configuration(program);
    }
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(path.parent_path(), ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    void damage(const std::string& file, Damage damage) const {
        const fs::path at = path / file;
        const std::string intact = slurp(at);
        fs::remove(at);
        switch (damage) {
            case Missing: break;
            case Folder: fs::create_directory(at); break;
            case Device: fs::create_symlink("/dev/zero", at); break;
            case Fifo: EXPECT_EQ(mkfifo(at.c_str(), 0644), 0) << file; break;
            case Empty: std::ofstream(at, std::ios::binary).flush(); break;
            case Random: std::ofstream(at, std::ios::binary) << damagedrun::randomBytes(2024); break;
            case Cut: std::ofstream(at, std::ios::binary) << intact.substr(0, intact.size() / 2); break;
            case LongLine: {
                // Blanks at the end of the first line: 2 MB, more than any line a file may hold.
                const std::size_t end = std::min(intact.find('\n'), intact.size());
                std::ofstream(at, std::ios::binary)
                    << intact.substr(0, end) + std::string(2000000, ' ') + intact.substr(end);
                break;
            }
            default: break;
        }
    }

    Outcome run(Program program) const {
        const std::string executable = program == Program::Tessarin ? TESSARIN_PROGRAM : TESSARIN2_PROGRAM;
        const std::string options = program == Program::Tessarin ? "-n native/2sdf.pdb " : "";
        // A run that waits on the FIFO would hang the test: the time limit ends it.
        const std::string command = "cd '" + path.string() + "' && exec timeout 600 '" + executable +
                                    "' -r 1 -a MCMC -s 1 " + options + "-f " + configurationName(program) +
                                    " -o out 2sdf > ../log.txt 2>&1";
        const int raw = std::system(command.c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.raw = raw;
        o.log = slurp(path.parent_path() / "log.txt");
        for (const fs::directory_entry& e : fs::directory_iterator(path / "out")) {
            o.names.push_back(e.path().filename().string());
            if (e.is_regular_file()) o.decoys.push_back(slurp(e.path()));
        }
        std::sort(o.decoys.begin(), o.decoys.end());
        return o;
    }

    fs::path path;
};

Outcome runWith(const Target& target, Damage damage) {
    const RunFolder folder(target.program);
    folder.damage(target.file, damage);
    return folder.run(target.program);
}

const Outcome& plainRun(Program program) {
    static std::map<Program, Outcome> done;
    auto it = done.find(program);
    if (it == done.end()) {
        const RunFolder folder(program);
        it = done.emplace(program, folder.run(program)).first;
    }
    return it->second;
}

// Whether a run says something of the file that the plain run does not.
bool warnsOf(const Outcome& o, const Target& target) {
    return damagedrun::warnsOf(o.log, plainRun(target.program).log, target.file);
}

// The "key = value" settings files of the statistical potentials (the
// network ESP file, also .cfg, has a layout of counts).
bool isPotentialSettings(const std::string& file) {
    const std::string suffix = ".cfg";
    return file.rfind("config/", 0) == 0 && file.size() > suffix.size() &&
           file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 && file != "config/new_esp.cfg";
}

// The potentials' settings files: missing or unreadable, they leave the
// defaults without a word.
bool absenceUnreported(const Target& target) {
    static const char* const kSettings[] = {"config/BMKhbond-B.cfg",       "config/dDFIRE.cfg",
                                            "config/dope-CB-analysis.cfg", "config/dope-CB-back.cfg",
                                            "config/dope-OD.cfg",          "config/dope-PW-analysis.cfg",
                                            "config/tsp1-3A.cfg"};
    return std::find(std::begin(kSettings), std::end(kSettings), target.file) != std::end(kSettings);
}

// Where the program ends with -1 (status 255): a pretag it cannot open.
bool endsWithMinusOne(const Target& target, Damage damage) {
    const bool unopened = damage == Missing || damage == Folder || damage == Device || damage == Fifo;
    return target.file == "protein/2sdf.pretag" && unopened;
}

bool finished(const Outcome& o) { return WIFEXITED(o.raw) && WEXITSTATUS(o.raw) == 0; }

// What every run shows: no sanitizer report, no temporary file left; and
// a run that does not finish is a refusal.
void checkEnding(const Target& target, Damage damage, const Outcome& o, const std::string& what) {
    EXPECT_FALSE(damagedrun::sanitizerReport(o.log)) << what << "\n" << tail(o.log);
    for (const std::string& name : o.names)
        EXPECT_NE(name.rfind(".tessarin-", 0), 0u) << what << ": a temporary file is left: " << name;
    if (!finished(o)) {
        const std::string fault = damagedrun::refusalFault({o.raw, o.log, o.names}, plainRun(target.program).log,
                                                           target.file, endsWithMinusOne(target, damage));
        EXPECT_EQ(fault, "") << what << ": not a refusal\n" << tail(o.log);
    }
}

// The run without the file, the reference of the damages: refused, or the
// plain run, or another result with a line naming the file, but for a file
// whose absence the program does not report.
void checkMissing(const Target& target, const Outcome& missing) {
    const std::string what = target.file + ", missing";
    checkEnding(target, Missing, missing, what);
    if (!finished(missing) || missing.decoys == plainRun(target.program).decoys || absenceUnreported(target)) return;
    EXPECT_FALSE(missing.decoys.empty()) << what;
    EXPECT_TRUE(warnsOf(missing, target)) << what << ": runs otherwise than the plain run, but no line says why\n"
                                          << tail(missing.log);
}

void check(const Target& target, Damage damage, const Outcome& missing) {
    const std::string what = target.file + ", " + kDamageNames[damage];
    const Outcome o = runWith(target, damage);
    // A run configuration has no size to check it against, and its last
    // line reads with or without a line end (it is edited by hand): cut in
    // half, it has lost its later keys, or ends in a shortened value, and
    // nothing can tell. The run still ends soundly: complete decoys, or a
    // refusal (status 1, naming the file the shortened value names) and none.
    if (damage == Cut && (target.file == configurationName(Program::Tessarin) ||
                          target.file == configurationName(Program::Tessarin2))) {
        if (finished(o)) {
            EXPECT_EQ(o.decoys.size(), 2u) << what << "\n" << tail(o.log);
        } else {
            EXPECT_TRUE(WIFEXITED(o.raw) && WEXITSTATUS(o.raw) == 1) << what << ": status " << o.raw << "\n"
                                                                      << tail(o.log);
            EXPECT_TRUE(o.names.empty()) << what << ": refused, but wrote " << o.names.size() << " files";
        }
        return;
    }
    checkEnding(target, damage, o, what);
    if (!finished(o)) return;
    // Cut at a line end, a file may still hold all a run reads (tessarin2's
    // option file keeps its model lines and loses training settings): the
    // run is the intact file's, nothing changed to be told.
    if (o.decoys == plainRun(target.program).decoys) return;
    // A potentials' settings file has no count to measure a cut against: cut
    // in half, the lines it still holds are read (DopeBack's reader leaves a
    // last line without a line end, with one warning). A complete run.
    if (damage == Cut && isPotentialSettings(target.file)) {
        EXPECT_EQ(o.decoys.size(), 2u) << what << "\n" << tail(o.log);
        return;
    }
    ASSERT_TRUE(finished(missing)) << what << ": runs to the end where the missing file stops the run\n"
                                   << tail(o.log);
    EXPECT_FALSE(o.decoys.empty()) << what;
    EXPECT_TRUE(o.decoys == missing.decoys) << what << ": the decoys differ from the run without the file\n"
                                            << tail(o.log);
    if (warnsOf(missing, target)) {
        EXPECT_TRUE(warnsOf(o, target)) << what << ": runs as without the file, but no line says so\n" << tail(o.log);
    }
}

class DamagedExample : public testing::TestWithParam<std::size_t> {};

TEST_P(DamagedExample, EndsAsTheMissingFileOrNamesIt) {
    const std::vector<Target> all = targets();
    const std::size_t index = GetParam();
    ASSERT_LT(index, all.size());
    const Target& target = all[index];
    const Outcome& plain = plainRun(target.program);
    ASSERT_EQ(plain.status, 0) << tail(plain.log);
    ASSERT_EQ(plain.decoys.size(), 2u);
    const Outcome missing = runWith(target, Missing);
    checkMissing(target, missing);
    for (int d = Folder; d < kDamages; ++d) check(target, static_cast<Damage>(d), missing);
}

std::string targetName(const testing::TestParamInfo<std::size_t>& info) {
    std::string name = targets().at(info.param).file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Example, DamagedExample, testing::Range(std::size_t(0), targets().size()), targetName);

}  // namespace damagematrix
