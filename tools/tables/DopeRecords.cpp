/*
 * Writes an energy table as text in one pass, the second kind varying fastest, so records follow
 * the index order of energies.
 */
#include "DopeRecords.h"
#include "PairPotential.h"

#include "common/FatalError.h"
#include "common/ResidueCodes.h"

#include <fstream>

void writeLetterTable(const std::string& path, const std::vector<std::string>& atoms,
                      const std::vector<std::vector<double>>& energies, int recordBins) {
    std::ofstream out(path);
    if (!out) failInput(path, "cannot create the table file");
    const int atomCount = static_cast<int>(atoms.size()), kinds = 20 * atomCount;
    for (int r1 = 0; r1 < 20; ++r1)
        for (int a1 = 0; a1 < atomCount; ++a1)
            for (int r2 = 0; r2 < 20; ++r2)
                for (int a2 = 0; a2 < atomCount; ++a2) {
                    const char l1 = kDopeOrder.letter(r1), l2 = kDopeOrder.letter(r2);
                    // Only the record is left out: energies must still have slots for glycine CB,
                    // as the index below counts them.
                    if ((l1 == 'G' && atoms[a1] == "CB") || (l2 == 'G' && atoms[a2] == "CB")) continue;
                    out << l1 << " " << atoms[a1] << " " << l2 << " " << atoms[a2];
                    // With atoms CA and CB, kinds is 40; r1 = 1, a1 = 0, r2 = 2, a2 = 1 gives 2 *
                    // 40 + 5 = 85.
                    const std::vector<double>& e = energies[(r1 * atomCount + a1) * kinds + r2 * atomCount + a2];
                    for (int b = 0; b < recordBins; ++b) {
                        // Values past recordBins are dropped.
                        if (b < static_cast<int>(e.size()))
                            out << " " << energyText(e[b], 2);
                        else
                            out << " 0";
                    }
                    out << "\n";
                }
    // Stream errors persist, so this one check after flushing also catches a failed write of an
    // earlier record.
    if (!out.flush()) failInput(path, "cannot write the table file");
}
