/*
 * Walks a chain once, turns residue names into codes and sums grid lookups from the TSP1Energy
 * member; until Init has loaded a table every lookup is 0.
 */
#include "potentials/ScoringByTSP1.h"

#include "common/AtomNames.h"

namespace {

bool present(const ATOM* a) { return a && a->present(); }

}  // namespace

int ScoringByTSP1::Init(std::string dat_file1) {
    tsp1.Init(dat_file1);
    return 1;
}

double ScoringByTSP1::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int) {
    return evaluate(structure);
}

double ScoringByTSP1::evaluate(std::vector<RESIDUE>& structure) {
    const int n = static_cast<int>(structure.size());
    auto code = [&](int r) { return TSP1Energy::AANameToCode(structure[r].name); };
    double sum = 0.0;
    for (int r = 0; r < n; ++r) {
        const RESIDUE& res = structure[r];
        const NamedAtoms atoms(res);
        if (!present(atoms[AtomName::CA]) || !present(atoms[AtomName::C])) continue;
        // Code 0 in the unused places matches the A padding under which the table reader files
        // short contexts. A chain of 5 complete residues gives at most 5 terms in mode 1, 4 in
        // mode 2 and 3 in mode 3.
        switch (tsp1.tsp1_mode) {
        case 1:
            sum += tsp1.Energy(code(r), 0, 0, res.phi, res.psi);
            break;
        case 2:
            if (r + 1 < n) sum += tsp1.Energy(code(r), code(r + 1), 0, res.phi, res.psi);
            break;
        default:
            if (r > 0 && r + 1 < n) sum += tsp1.Energy(code(r - 1), code(r), code(r + 1), res.phi, res.psi);
            break;
        }
    }
    return tsp1.energy_coeff * sum;
}
