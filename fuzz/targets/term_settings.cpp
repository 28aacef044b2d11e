// The settings files of the energy terms that name their tables (DopeBeta,
// DopeX, the propeller-wash DopePW, the pairwise DOPE engine, DopeBack, TSP,
// the hydrogen-bond term) or hold their coefficients (dDFIRE): the input is the settings file, whose table names
// resolve against the example's folder.
#include "FuzzSupport.h"

#include "potentials/BMKhbond.h"
#include "potentials/TSP1Energy.h"
#include "potentials/dDFIRE.h"
#include "potentials/dope/DopeBack.h"
#include "potentials/dope/DopeBeta.h"
#include "potentials/dope/DopePW.h"
#include "potentials/dope/DopeX.h"
#include "potentials/dope/dopepw_ac.h"

#include <unistd.h>

namespace {

// Terms loaded once from the example's settings: while they hold the
// example's tables, the table cache hands them to every input that names
// the same files with the same options, instead of reading them again.
struct ExampleTerms {
    DopeBeta beta;
    DopeX context;
    DopePW propWash;
    dopepw_ac pairwise;
    DopeBack basins;
    TSP1Energy torsions;

    ExampleTerms() {
        fuzz::guarded([&] { beta.Init("config/dope-CB-analysis.cfg", fuzz::null()); });
        fuzz::guarded([&] { context.Init("config/dope-OD.cfg", fuzz::null()); });
        fuzz::guarded([&] { propWash.Init("config/dope-PW-RAMA.cfg", fuzz::null()); });
        fuzz::guarded([&] { pairwise.init_dopepw("config/dope-PW-analysis.cfg", fuzz::null(), fuzz::null()); });
        fuzz::guarded([&] { basins.Init("config/dope-CB-back.cfg", fuzz::null()); });
        fuzz::guarded([&] { torsions.Init("config/tsp1-3A.cfg", fuzz::null()); });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    static const bool inExamples = chdir(fuzz::example("").c_str()) == 0;
    (void)inExamples;
    static const ExampleTerms examples;
    (void)examples;
    const std::string path = fuzz::scratch().write("dope.cfg", fuzz::text(data, size));
    fuzz::guarded([&] {
        DopeBeta term;
        term.Init(path, fuzz::null());
    });
    fuzz::guarded([&] {
        DopeX term;
        term.Init(path, fuzz::null());
    });
    fuzz::guarded([&] {
        DopePW term;
        term.Init(path, fuzz::null());
        term.resizeAnalysis(12);
    });
    fuzz::guarded([&] {
        dopepw_ac engine;
        engine.init_dopepw(path, fuzz::null(), fuzz::null());
    });
    fuzz::guarded([&] {
        DopeBack term;
        term.Init(path, fuzz::null());
    });
    fuzz::guarded([&] {
        TSP1Energy term;
        term.Init(path, fuzz::null());
    });
    fuzz::guarded([&] {
        TBMKhbond term;
        term.Init(path, fuzz::null());
    });
    fuzz::guarded([&] {
        dDFIRE term;
        term.ReadConfigFile(path);
    });
    return 0;
}
