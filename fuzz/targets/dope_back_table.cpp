// The four basin tables of the basin-class DOPE term read into one table
// (the input as each group), and lookups at its corners.
#include "FuzzSupport.h"

#include "potentials/dope/DopeBackTable.h"

#include <limits>

// Builds a table from four readings of the same bytes, at 30 bins and then at 1, and interpolates
// energies over a grid of class, residue and atom codes. Each bin count has its own guard, so a
// refusal at 30 still lets 1 run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    for (int bins : {30, 1}) {
        fuzz::guarded([&] {
            DopeBackTable::Reader reader(bins, DopeBackAtomCoding(), fuzz::null());
            for (int group = 0; group < 4; ++group) {
                std::istringstream in(bytes);
                reader.read(in, "dope-back.par", group);
            }
            const auto table = reader.table();
            double sum = 0;
            // Classes -1 and kClasses, one past each end, reach cell too, along with whatever kind
            // returns for codes such as residue -1.
            for (int cls = -1; cls <= DopeBackTable::kClasses; ++cls)
                for (int aa : {-1, 0, 19, 20})
                    for (int atom : {-1, 0, 6, 15, 16}) {
                        const int k = table->kind(aa, atom);
                        const double* e = table->cell(cls, k, table->kind(0, 1));
                        for (double d : {0.0, 0.5, 3.7, 15.0, 40.0, std::numeric_limits<double>::quiet_NaN()})
                            sum += DopeBackTable::interpolate(e, table->nBins(), d);
                    }
            (void)sum;
        });
    }
    return 0;
}
