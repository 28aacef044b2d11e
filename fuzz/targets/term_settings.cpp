// The settings files of the energy terms that name their tables (DopeBeta,
// DopeX, DopePW, DopeBack, TSP, the hydrogen-bond term) or hold their
// coefficients (dDFIRE): the input is the settings file, whose table names
// resolve against the example's folder.
#include "FuzzSupport.h"

#include "potentials/BMKhbond.h"
#include "potentials/TSP1Energy.h"
#include "potentials/dDFIRE.h"
#include "potentials/dope/DopeBack.h"
#include "potentials/dope/DopeBeta.h"
#include "potentials/dope/DopePW.h"
#include "potentials/dope/DopeX.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    static const bool inExamples = chdir(fuzz::example("").c_str()) == 0;
    (void)inExamples;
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
