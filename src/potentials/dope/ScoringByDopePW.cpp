/*
 * Scores a conformation by handing it with its sequence to dpw_ac for a single scoring pass,
 * unless its radius of gyration is above a limit, in which case a compactness product is returned
 * instead. Separately, CalculateBurial fills the pair tables of dopePW, a different object, with
 * segment, direction, contact and hydrogen-bond codes. Its result is those tables, as its return
 * value is 0.
 */
#include "potentials/dope/ScoringByDopePW.h"

#include "common/AtomDistance.h"
#include "potentials/dope/BackboneAtoms.h"
#include "scoring/VectorAngle.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// The angle between head1 - tail1 and head2 - tail2; nothing when a vector
// has zero length.
std::optional<double> angle(const ATOM& head1, const ATOM& tail1, const ATOM& head2, const ATOM& tail2) {
    return vectorAngle(ScoringFunction::getPosition(head1) - ScoringFunction::getPosition(tail1),
                       ScoringFunction::getPosition(head2) - ScoringFunction::getPosition(tail2));
}

}  // namespace

int ScoringByDopePW::Init(std::string dat_file1) {
    // So high a limit leaves evaluate's early return to conformations with rg above 1000, unless
    // estimated_rg is lowered after Init.
    estimated_rg = 1000.0;
    dpw_ac.init_dopepw(dat_file1);
    return 1;
}

double ScoringByDopePW::evaluate(std::string& sequence, std::string&, std::vector<RESIDUE>& structure, int) {
    MassCenter(structure);
    radial(structure);
    burial_ratio(structure);
    // This return leaves mHBEnergy at the value of an earlier evaluation.
    if (rg > estimated_rg) return rg * (100.0 * br * ru);

    dpw_ac.set_system_for_dopepw(&structure, sequence);
    // The one-pass form of pre_dopepw_calc and calc_dopepw_energy.
    double energy = 0.0;
    // Residue pairs the neighbours rule out score nothing (full evaluations visit every pair).
    dpw_ac.score_dopepw(energy, incremental(), incremental() ? neighbours(structure, dpw_ac.maxCutoff()) : nullptr);
    mHBEnergy = dpw_ac._num_HB;
    return energy;
}

double ScoringByDopePW::CalculateBurial(const std::string&, const std::string& ss,
                                        const std::vector<RESIDUE>& structure) {
    const int n = static_cast<int>(structure.size());
    dopePW.resizeAnalysis(n);

    // Segments of the secondary structure: E, H and anything else.
    const auto code = [&ss](int k) {
        // Positions past the end of ss count as 'C', so a short or empty string is accepted.
        const char c = k < static_cast<int>(ss.size()) ? ss[k] : 'C';
        return c == 'E' ? 1 : c == 'H' ? 0 : 2;
    };
    int segment = 0;
    for (int k = 1; k < n; ++k) {
        // The number rises at each change of code: EEHHC gives 0, 0, 1, 1, 2.
        if (code(k) != code(k - 1)) ++segment;
        dopePW.continuity_vec[k] = segment;
    }

    std::vector<BackboneAtoms> atoms;
    for (const RESIDUE& r : structure) atoms.emplace_back(r);
    for (int i = 0; i < n; ++i) {
        const RESIDUE& ri = structure[i];
        const BackboneAtoms& a = atoms[i];
        if (!a.C || !a.O || !a.N) continue;
        for (int j = 0; j < n; ++j) {
            if (std::abs(i - j) < min_CB_CB_dist) continue;
            const RESIDUE& rj = structure[j];
            const BackboneAtoms& b = atoms[j];
            if (!b.C || !b.N) continue;
            // An undefined direction counts as not parallel.
            const std::optional<double> theta = angle(*a.C, *a.N, *b.C, *b.N);
            dopePW.pap_vec.set(i, j, theta && *theta < 90.0 ? 1 : 2);

            if (ri.name == "GLY" || rj.name == "GLY" || !a.CB || !b.CB || !a.CA || !b.CA) continue;
            // Each angle is taken at a residue's own CA, between its CB and the other residue's
            // CA.
            const std::optional<double> a1 = angle(*a.CB, *a.CA, *b.CA, *a.CA);
            const std::optional<double> a2 = angle(*b.CB, *b.CA, *a.CA, *b.CA);
            if (!a1 || !a2 || !(atomDistance(*a.CB, *b.CB) <= Burial_sphere_rad)) continue;
            // Angles of 100 and 120 give about 31.6 and code 0; 40 and 130 give about 64 and code
            // 1; 10 and 90 give 80 and code 2.
            const double dev = std::sqrt((*a1 - 90.0) * (*a1 - 90.0) + (*a2 - 90.0) * (*a2 - 90.0));
            dopePW.dope_vec.set(i, j, dev <= 40.0 ? 0 : dev <= 70.0 ? 1 : 2);
        }
        // This loop applies no chain-distance limit, so near neighbours and residue i itself are
        // tested too. A hit is stored from both sides, as (i, j) for O to N and (j, i) for N to O.
        for (int j = 0; j < n; ++j) {
            const ATOM* Nj = atoms[j].N;
            if (Nj && atomDistance(*a.O, *Nj) < 3.2) {
                dopePW.ON_hbond_vec.set(i, j, 1);
                dopePW.NO_hbond_vec.set(j, i, 1);
            }
        }
    }
    mBurialPenalty = 0.0;
    return 0.0;
}
