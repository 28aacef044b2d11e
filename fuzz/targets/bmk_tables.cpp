// The backbone hydrogen-bond tables (distance, angle and dihedral forms),
// read into each row and looked up across and beyond their range.
#include "FuzzSupport.h"

#include "potentials/BMKhbond.h"

#include <limits>

namespace {

// Fills the rows of one table type from the same bytes, then looks up energies at the caller's
// points. The entry point runs this for three table types, each under its own guard, so a refusal
// by one leaves the others to run.
template <class Table>
void readAndLookUp(const std::string& bytes, std::initializer_list<double> at) {
    fuzz::guarded([&] {
        Table table;
        for (int row = 0; row < Table::kRows; ++row) {
            // A fresh stream per row, since a read uses up the one it is given.
            std::istringstream in(bytes);
            table.read(row, in, "BMK.par", fuzz::null());
        }
        // Energy gets rows -1 and kRows, one past each end; Minimum gets row 0 in their place.
        for (int row = -1; row <= Table::kRows; ++row) {
            table.Minimum(row < 0 || row >= Table::kRows ? 0 : row);
            for (double x : at) table.Energy(row, x);
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    readAndLookUp<TDeltaEnergy>(bytes, {-1.0, 1.4, 1.425, 2.0, 3.0, 9.0, nan, inf});
    readAndLookUp<TAngleEnergy>(bytes, {-10.0, 0.0, 2.5, 90.0, 177.5, 180.0, 400.0, nan, -inf});
    readAndLookUp<TChiEnergy>(bytes, {-400.0, -180.0, -177.5, 0.0, 177.5, 180.0, 1e300, nan});
    return 0;
}
