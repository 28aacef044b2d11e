// tables: derives the example's energy tables from a corpus of native chains.
//   tables <family> --corpus FILE --assembly DIR --out DIR
// One subcommand per table family; scripts/derive_tables.py calls them.
#include "Corpus.h"
#include "DecoySeparation.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "common/InterruptCleanup.h"
#include "structure/BallDataPath.h"
#include "structure/GslErrorHandler.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

// The runs full-weights fits its weights on, for scripts/derive_tables.py,
// which searches decoys of exactly these.
void listFittedRunsOf(const TableOptions& options, std::ostream&) {
    // The names go to standard output, not to the stream main hands every family, which is
    // std::cerr, so that a script can read the list apart from messages.
    listFittedRuns(readCorpusFile(options.corpus), std::cout);
}

// Each row gives the name main compares with argv[1], the text usage prints for it, and the
// function main calls with the options and std::cerr. A new row is therefore selectable and listed
// in the usage without further changes here.
const TableFamily kFamilies[] = {
    {"dope", "dope.par, dope-CB.par, dope-CB-analysis.cfg", deriveDopeTables},
    {"tavik", "CA13, CA14, CA14h, CA14s, CA15, CA15h, CA15s, contact3, contact_profile (.comm)", deriveTavikTables},
    {"tavik-weights", "weight lines of the Tavik terms, on standard output", deriveTavikWeights},
    {"dfire", "dfire.1 (reads amino.dat from the output folder)", deriveDfireTables},
    {"dopex", "dope-OD.cfg, dopeX-*.par, dopeX-esp.par", deriveDopeXTables},
    {"bmk", "BMKhbond-B.cfg, BMK-*.par", deriveBmkTables},
    {"dopepw", "dope-PW-analysis.cfg, dope-PW-*.tab", deriveDopePWTables},
    {"dopeback", "dope-CB-back.cfg and its four basin tables dope-CB-back-*.par", deriveDopeBackTables},
    {"esp", "esp_dravin.par, new_esp.cfg (synthetic network weights)", deriveEspTables},
    {"tsp", "tsp1-3A.cfg, tsp1-mode1.par", deriveTspTables},
    {"propwash", "dope-PW-RAMA.cfg, dope-PW-RAMA-*.par", derivePropWashTables},
    {"full-weights", "weight lines of every term, on standard output (reads every table)", deriveFullWeights},
    {"fitted-runs", "the names of the runs full-weights fits on, on standard output (reads the corpus alone)",
     listFittedRunsOf},
};

// Returns the exit status 2, so that main can end with "return usage()" wherever the arguments are
// wrong.
int usage() {
    std::cerr << "usage: tables <family> --corpus FILE --assembly DIR --out DIR [--decoys FILE] [--folds FILE]\n"
                 "  --corpus    chains written by scripts/derive_tables.py\n"
                 "  --assembly  folder of BBQ.dat, RamaTypology.par and sidechain.comm\n"
                 "  --out       folder the tables are written to\n"
                 "  --decoys    full-weights: decoys of corpus runs, named <run>@<kind>, in the corpus format\n"
                 "  --folds     full-weights: \"fold <tables folder>\" lines, each followed by the runs it scores\n"
                 "families:\n";
    for (const TableFamily& f : kFamilies) std::cerr << "  " << f.name << "  (" << f.writes << ")\n";
    return 2;
}

}  // namespace

// Picks the family, reads its options, sets up the process and only then derives. Exit status is 0
// on success, 2 for wrong arguments, and the error's own status for a FatalError.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const TableFamily* family = nullptr;
    for (const TableFamily& f : kFamilies)
        if (std::strcmp(argv[1], f.name) == 0) family = &f;
    if (!family) return usage();
    TableOptions options;
    // Flags and values are read in pairs, and a repeated flag keeps its last value. With "tables
    // dope --corpus c --out", argc is 5: i = 2 takes the corpus, then i = 4 finds no value and
    // prints the usage.
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) return usage();
        const std::string flag = argv[i];
        if (flag == "--corpus")
            options.corpus = argv[i + 1];
        else if (flag == "--assembly")
            options.assembly = argv[i + 1];
        else if (flag == "--out")
            options.out = argv[i + 1];
        else if (flag == "--decoys")
            options.decoys = argv[i + 1];
        else if (flag == "--folds")
            options.folds = argv[i + 1];
        else
            return usage();
    }
    // Required of every family, even fitted-runs, which uses the corpus alone; an empty value
    // counts as missing. The decoys and folds are not checked here.
    if (options.corpus.empty() || options.assembly.empty() || options.out.empty()) return usage();
    // These act on the whole process, so they come before derive; GSL's default handler, for one,
    // would abort the program at the first error.
    removeTemporaryFilesOnInterrupt();
    installGslErrorHandler();
    ensureBallDataPath();
    try {
        family->derive(options, std::cerr);
    } catch (const FatalError& e) {
        std::cerr << "tables: " << e.what() << std::endl;
        return e.status();
    }
    return 0;
}
