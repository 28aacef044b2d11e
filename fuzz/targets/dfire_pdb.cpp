// A structure scored by dDFIRE from its PDB file (the Ossel molecule reader
// with its crystal records, missing atoms rebuilt from the templates), with
// the example's tables; and the molecule's crystal-record and binary
// trajectory readers (no program calls them yet) on the same bytes.
#include "FuzzSupport.h"

#include "potentials/dDFIRE.h"
#include "potentials/molecule.h"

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
    fuzz::guarded([&] {
        OsselMolecule mol(path);
        std::istringstream records(fuzz::text(data, size));
        mol.initReplica(records, "model.pdb");
        mol.initcrd();
        for (int isym = 0; isym < std::min(mol.nsym, 3); ++isym) mol.initcrd(isym, 1, -1, 0);
        std::istringstream frames(fuzz::text(data, size));
        for (int frame = 0; frame < 4 && mol.rdtrj(frames); ++frame) {
        }
    });
    return 0;
}
