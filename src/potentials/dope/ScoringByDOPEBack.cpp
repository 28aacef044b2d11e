#include "potentials/dope/ScoringByDOPEBack.h"

#include "common/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

// A residue pair stops at its first atom pair this far apart or farther.
const double kResiduePairReach = 25.0;

}  // namespace

int ScoringByDOPEBack::Init(std::string dat_file1) {
    dope_back.Init(dat_file1);
    for (int k = 0; k < 4; ++k) interaction_coeff[k] = dope_back.interaction_coeff[k];
    std::cerr << "interaction_coeff:" << interaction_coeff[0] << ";" << interaction_coeff[1] << ";"
              << interaction_coeff[2] << ";" << interaction_coeff[3] << std::endl;
    add_bonded = dope_back.add_bonded;
    energy_coeff = dope_back.energy_coeff;
    return 1;
}

double ScoringByDOPEBack::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int) {
    return evaluate(structure);
}

void ScoringByDOPEBack::resolve(const std::vector<RESIDUE>& structure) {
    const DopeBackTable& table = dope_back.table();
    const DopeBackAtomCoding coding = dope_back.coding();
    mAtoms.clear();
    mKinded.clear();
    mResidues.clear();
    for (const RESIDUE& r : structure) {
        Residue res{static_cast<int>(mAtoms.size()), static_cast<int>(mKinded.size()), r.ramaBasin, r.seq, false, -1, 0.0};
        const int aa = DopeBack::GetResidueCode(r.name);
        for (const ATOM& a : r.arrAtoms) {
            if (!a.present()) continue;
            const bool isC = isName(a.name, "C"), isCA = isName(a.name, "CA");
            res.hasC = res.hasC || isC;
            if (isCA && res.ca < 0) res.ca = static_cast<int>(mAtoms.size());
            const Atom atom{a.x, a.y, a.z, table.kind(aa, coding.code(aa, a.name)), isCA || isC,
                            isCA || isName(a.name, "N")};
            mAtoms.push_back(atom);
            if (atom.kind >= 0) mKinded.push_back(atom);
        }
        if (res.ca >= 0)
            for (std::size_t k = static_cast<std::size_t>(res.first); k < mAtoms.size(); ++k)
                res.extent = std::max(res.extent, std::sqrt(squaredDistance(mAtoms[k], mAtoms[res.ca])));
        mResidues.push_back(res);
    }
    mResidues.push_back({static_cast<int>(mAtoms.size()), static_cast<int>(mKinded.size()), 0, 0, false, -1, 0.0});
}

double ScoringByDOPEBack::residuePair(int i, int j, int interaction, bool swapped) const {
    const Residue& ri = mResidues[i];
    const Residue& rj = mResidues[j];
    if (!rj.hasC) return 0.0;
    const int cd = std::abs(ri.seq - rj.seq);
    if (cd < dope_back.min_chain_dist || cd > dope_back.max_chain_dist) return 0.0;
    const bool skipBonded = add_bonded && cd == 1;
    const bool iFirst = ri.seq < rj.seq;
    const DopeBackTable& table = dope_back.table();
    const int nBins = table.nBins();

    // Atoms without a kind add nothing; they matter only where an atom pair
    // may reach 25 Å and end the walk. When the Cα distance and the two
    // residues' extents rule that out, the walk takes the atoms with a kind
    // alone, in the same order, and adds the same values.
    const Atom* atoms = mAtoms.data();
    const Atom *aBegin = atoms + ri.first, *aEnd = atoms + mResidues[i + 1].first;
    const Atom *bBegin = atoms + rj.first, *bEnd = atoms + mResidues[j + 1].first;
    if (ri.ca >= 0 && rj.ca >= 0 &&
        std::sqrt(squaredDistance(atoms[ri.ca], atoms[rj.ca])) + ri.extent + rj.extent < kResiduePairReach - 1e-6) {
        const Atom* kinded = mKinded.data();
        aBegin = kinded + ri.firstKinded;
        aEnd = kinded + mResidues[i + 1].firstKinded;
        bBegin = kinded + rj.firstKinded;
        bEnd = kinded + mResidues[j + 1].firstKinded;
    }

    const double reachSq = kResiduePairReach * kResiduePairReach;
    double sum = 0.0;
    for (const Atom* a = aBegin; a != aEnd; ++a)
        for (const Atom* b = bBegin; b != bEnd; ++b) {
            const double d2 = squaredDistance(*a, *b);
            if (!(d2 > 0.0)) continue;
            // sqrt is monotone and exact at 625, so only this band needs it to decide.
            if (d2 >= reachSq - 1.0 && std::sqrt(d2) >= kResiduePairReach) return sum;
            if (a->kind < 0 || b->kind < 0) continue;
            if (skipBonded && (iFirst ? a->peptideC && b->peptideN : b->peptideC && a->peptideN)) continue;
            const double* e =
                swapped ? table.cell(interaction, b->kind, a->kind) : table.cell(interaction, a->kind, b->kind);
            if (e) sum += DopeBackTable::interpolate(e, nBins, std::sqrt(d2));
        }
    return sum;
}

bool ScoringByDOPEBack::beyondTable(int i, int j) const {
    const Residue& ri = mResidues[i];
    const Residue& rj = mResidues[j];
    if (ri.ca < 0 || rj.ca < 0) return false;
    // The tables give 0 from one bin past the last on.
    const double reach = 0.25 + 0.5 * dope_back.table().nBins();
    return std::sqrt(squaredDistance(mAtoms[ri.ca], mAtoms[rj.ca])) - ri.extent - rj.extent > reach + 1e-6;
}

double ScoringByDOPEBack::evaluate(std::vector<RESIDUE>& structure) {
    resolve(structure);
    const int n = static_cast<int>(structure.size());
    double classSum[DopeBackTable::kClasses] = {};
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // Every atom pair of residues this far apart adds 0.
            if (beyondTable(i, j)) continue;
            bool swapped;
            const int cls = DopeBack::InteractionClass(mResidues[i].basin, mResidues[j].basin, swapped);
            if (cls < 0 || interaction_coeff[DopeBack::Group(cls)] == 0.0) continue;
            classSum[cls] += residuePair(i, j, cls, swapped);
        }
    double INT[DopeBackTable::kClasses];
    for (int c = 0; c < DopeBackTable::kClasses; ++c) INT[c] = classSum[c] * energy_coeff;
    const double A = interaction_coeff[0] != 0.0 ? INT[0] + INT[1] + INT[2] : 0.0;
    const double B = interaction_coeff[1] != 0.0 ? INT[3] + INT[4] : 0.0;
    const double C = interaction_coeff[2] != 0.0 ? INT[5] : 0.0;
    const double D = interaction_coeff[3] != 0.0 ? INT[6] + INT[7] + INT[8] + INT[9] : 0.0;
    return C * interaction_coeff[2] + (A * interaction_coeff[0] + B * interaction_coeff[1]) + D * interaction_coeff[3];
}

double ScoringByDOPEBack::INTenergy(const std::vector<RESIDUE>& structure, int interaction) {
    resolve(structure);
    const int n = static_cast<int>(structure.size());
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            bool swapped;
            if (DopeBack::InteractionClass(mResidues[i].basin, mResidues[j].basin, swapped) != interaction) continue;
            sum += residuePair(i, j, interaction, swapped);
        }
    return sum * energy_coeff;
}

double ScoringByDOPEBack::calcResidueDOPEBack(const RESIDUE& r1, const RESIDUE& r2, int interaction) const {
    ScoringByDOPEBack pair;
    pair.dope_back = dope_back;
    pair.add_bonded = add_bonded;
    pair.resolve({r1, r2});
    bool swapped;
    if (DopeBack::InteractionClass(r1.ramaBasin, r2.ramaBasin, swapped) != interaction) return 0.0;
    return pair.residuePair(0, 1, interaction, swapped);
}
