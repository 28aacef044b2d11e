// A structure scored by dDFIRE from its PDB file (the Ossel molecule reader
// with its crystal records, missing atoms rebuilt from the templates), with
// the example's tables.
#include "FuzzSupport.h"

#include "potentials/dDFIRE.h"

#include <stdlib.h>

namespace {

const dDFIRE& term() {
    static const dDFIRE loaded = [] {
        setenv("DATADIR", (fuzz::example("data") + "/").c_str(), 1);
        dDFIRE t;
        t.datadir = fuzz::example("config") + "/";
        t.Init(true, true);
        return t;
    }();
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const dDFIRE& scoring = term();
    const std::string path = fuzz::scratch().write("model.pdb", fuzz::text(data, size));
    fuzz::guarded([&] { scoring.CalcEnergy(path); });
    return 0;
}
