// quennel's per-protein inputs (torsion labels, profile, PSIPRED and
// eight-state predictions, HMM, property matrix) and its name lists.
#include "FuzzSupport.h"

#include "ClusterList.h"
#include "MergeInputs.h"
#include "ProteinList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    // Each call gets its own stream over the same bytes and an empty output vector, so no reader
    // sees a position or lines left by another. The parameter is auto because every lambda passed
    // in has its own type.
    auto run = [&](auto call) {
        fuzz::guarded([&] {
            std::istringstream in(bytes);
            std::vector<std::string> out;
            call(in, out);
        });
    };
    // The column is captured by reference, which is fine because run calls the lambda before the
    // loop moves on.
    for (int column : {0, 1, 7})
        run([&](std::istream& in, std::vector<std::string>& out) {
            ReadTRNFile(in, "fuzz.tor", out, column, fuzz::null());
        });
    run([](std::istream& in, std::vector<std::string>& out) { readPSPFile(in, "fuzz.psp", out, fuzz::null()); });
    for (int mode : {1, 2}) run([&](std::istream& in, std::vector<std::string>& out) { readSSFile(in, "fuzz.ss2", out, mode, fuzz::null()); });
    run([](std::istream& in, std::vector<std::string>& out) { readHHM_neff(in, "fuzz.hhm", out, fuzz::null()); });
    run([](std::istream& in, std::vector<std::string>& out) { readChemical(in, "fuzz.mat", out, fuzz::null()); });
    run([](std::istream& in, std::vector<std::string>& out) { get_files_from_list(in, "list", out, fuzz::null()); });
    // readCentres returns its list instead of filling one, so the assignment fits it to the common
    // call shape.
    run([](std::istream& in, std::vector<std::string>& out) { out = readCentres(in, "fuzz.centres"); });
    return 0;
}
