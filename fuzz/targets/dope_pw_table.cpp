// A table of the pairwise DOPE engine (integer-coded records), read at two
// bin counts and looked up at every corner of its codes.
#include "FuzzSupport.h"

#include "potentials/dope/DopePWTermTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    for (int bins : {30, 1}) {
        fuzz::guarded([&] {
            std::istringstream in(bytes);
            const auto table = DopePWTermTable::read(in, "dope-PW.par", bins, fuzz::null());
            double sum = 0;
            for (int r1 : {0, DopePWTermTable::kResidues - 1})
                for (int r2 : {0, 7, DopePWTermTable::kResidues - 1})
                    for (int t1 : {0, DopePWTermTable::kAtomTypes - 1})
                        for (int t2 : {0, 3, DopePWTermTable::kAtomTypes - 1})
                            if (const double* row = table->row(r1, r2, t1, t2))
                                for (int b = 0; b < table->nBins(); ++b) sum += row[b];
            (void)sum;
        });
    }
    return 0;
}
