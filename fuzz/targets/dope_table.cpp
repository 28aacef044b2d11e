// A DOPE-family atom-pair table, read both ways, then looked up; and the
// same file as one table of the set the context and pairwise terms share
// (small name rooms, so its names overflow them), looked up by code.
#include "FuzzSupport.h"

#include "potentials/dope/DopeTable.h"
#include "potentials/dope/DopeTableSet.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    for (bool symmetric : {false, true}) {
        fuzz::guarded([&] {
            std::istringstream in(bytes);
            bool toEnd = false;
            const auto table = DopeTable::read(in, "fuzz.par", 30, symmetric, 37, fuzz::null(), &toEnd);
            const int ka = table->kind("ALA", "CA");
            const int kb = table->kind("GLY", "N");
            for (double d : {0.1, 0.7, 3.0, 14.9, 15.0, 40.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
                table->energy(ka, kb, d, 15.0);
                table->energy(kb, ka, d, 15.0);
                table->energy(ka, ka, d, 15.0);
            }
        });
    }
    fuzz::guarded([&] {
        const std::string names[3] = {"", fuzz::scratch().write("dope-set.par", bytes), "  "};
        DopeTableSet set(3, 4, 3);
        set.loadAll(names, 30, "dope-set.cfg", fuzz::null());
        double sum = 0;
        for (const char* residue : {"ALA", "GLY", "A", ""})
            for (const char* atom : {"CA", "CB", "N", ""}) {
                const int k = set.kind(1, set.residueCode(residue), set.atomCode(atom));
                const int l = set.kind(1, set.residueCode("ALA"), set.atomCode("CA"));
                if (k >= 0 && l >= 0)
                    for (int b = 0; b < 30; ++b) sum += set.energies(1, k, l)[b];
                set.kind(0, set.residueCode(residue), set.atomCode(atom));
            }
        (void)sum;
    });
    return 0;
}
