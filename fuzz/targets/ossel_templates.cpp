// The all-atom model's template coordinates ("template.pdb"), and the
// internal coordinates measured on them.
#include "FuzzSupport.h"

#include "potentials/protpl.h"

// The input is parsed once, and the four residue names then query the same const templates.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        const Protpl templates(in, "template.pdb");
        for (const char* residue : {"ALA", "GLY", "CYS", "XYZ"}) {
            fuzz::guarded([&] {
                // The index order is fixed as CB, CA, N, C, and calint_tpl gets whatever
                // findatom_tpl returned, including for a residue the input does not hold.
                const int idx[4] = {templates.findatom_tpl(residue, "CB"), templates.findatom_tpl(residue, "CA"),
                                    templates.findatom_tpl(residue, "N"), templates.findatom_tpl(residue, "C")};
                double internal[3];
                for (int chiral : {0, 1}) templates.calint_tpl(idx, chiral, internal);
            });
        }
    });
    return 0;
}
