/*
 * Turns a conformation into flat arrays of atoms and residues, then sums pair energies per
 * interaction class and per column j, where column j holds the pairs (i, j) with i < j. evaluate
 * takes over the columns of unchanged leading residues, rescores the rest, and weights the class
 * totals by group factor and energy_coeff. INTenergy and calcResidueDOPEBack use the same resolve
 * and residuePair steps but bypass the stored columns. Init must run first, because it fills the
 * tables and the copied factors.
 */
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
    // The factors, add_bonded and energy_coeff are copies, so a later change in dope_back does not
    // reach them. The chain-distance limits, in contrast, are read from dope_back at each residue
    // pair.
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

void ScoringByDOPEBack::resolve(const std::vector<RESIDUE>& structure, Resolved& into) const {
    const DopeBackTable& table = dope_back.table();
    const DopeBackAtomCoding coding = dope_back.coding();
    std::vector<Atom>& atoms = into.atoms;
    // Clearing keeps the vectors' capacity for the next conformation. The columns are not touched
    // here; evaluate sizes and fills them.
    atoms.clear();
    into.kinded.clear();
    into.residues.clear();
    for (const RESIDUE& r : structure) {
        // Both start offsets are taken before any atom of this residue is appended, and its end is
        // the start of the next entry.
        Residue res{static_cast<int>(atoms.size()), static_cast<int>(into.kinded.size()), r.ramaBasin, r.seq, false, -1, 0.0};
        const int aa = DopeBack::GetResidueCode(r.name);
        for (const ATOM& a : r.arrAtoms) {
            // An absent atom is left out altogether, so it can set neither hasC nor ca and cannot
            // widen the extent.
            if (!a.present()) continue;
            const bool isC = isName(a.name, "C"), isCA = isName(a.name, "CA");
            res.hasC = res.hasC || isC;
            if (isCA && res.ca < 0) res.ca = static_cast<int>(atoms.size());
            const Atom atom{a.x, a.y, a.z, table.kind(aa, coding.code(aa, a.name)), isCA || isC,
                            isCA || isName(a.name, "N")};
            atoms.push_back(atom);
            if (atom.kind >= 0) into.kinded.push_back(atom);
        }
        // The extent needs a second pass because the CA may be stored after other atoms. Without a
        // CA it stays 0, and caDistance's NaN keeps it from being used as a bound.
        if (res.ca >= 0)
            for (std::size_t k = static_cast<std::size_t>(res.first); k < atoms.size(); ++k)
                res.extent = std::max(res.extent, std::sqrt(squaredDistance(atoms[k], atoms[res.ca])));
        into.residues.push_back(res);
    }
    // The closing entry lets residues[i + 1] give the end of the last residue as well. Residues of
    // 5 and 8 atoms have first values 0 and 5, and the end mark holds 13.
    into.residues.push_back({static_cast<int>(atoms.size()), static_cast<int>(into.kinded.size()), 0, 0, false, -1, 0.0});
}

int ScoringByDOPEBack::sharedResidues(const Resolved& a, const Resolved& b) {
    // The end mark is not a residue, so a state that was never resolved gives -1 here. Chains of
    // different length share nothing.
    const int n = static_cast<int>(a.residues.size()) - 1;
    if (n < 0 || static_cast<int>(b.residues.size()) - 1 != n) return 0;
    const auto same = [](const Atom& p, const Atom& q) {
        // Exact comparison is intended: a tolerance would let a slightly moved atom keep an
        // outdated column. A NaN coordinate differs even from itself, so its residue counts as
        // changed.
        return p.x == q.x && p.y == q.y && p.z == q.z && p.kind == q.kind && p.peptideC == q.peptideC &&
               p.peptideN == q.peptideN;
    };
    for (int r = 0; r < n; ++r) {
        const Residue &p = a.residues[r], &q = b.residues[r];
        const int count = a.residues[r + 1].first - p.first;
        // Positions of the atoms are the same while every residue before agrees.
        if (b.residues[r + 1].first - q.first != count || p.basin != q.basin || p.seq != q.seq ||
            p.hasC != q.hasC || p.ca - p.first != q.ca - q.first || !(p.extent == q.extent) ||
            a.residues[r + 1].firstKinded - p.firstKinded != b.residues[r + 1].firstKinded - q.firstKinded)
            return r;
        for (int k = 0; k < count; ++k)
            if (!same(a.atoms[p.first + k], b.atoms[q.first + k])) return r;
    }
    return n;
}

double ScoringByDOPEBack::caDistance(const Resolved& r, int i, int j) {
    const Residue& ri = r.residues[i];
    const Residue& rj = r.residues[j];
    // NaN makes the comparisons in beyondTable and in residuePair's shortcut false, so a pair
    // lacking a CA is neither skipped nor shortened but walked over all its atoms.
    if (ri.ca < 0 || rj.ca < 0) return std::nan("");
    return std::sqrt(squaredDistance(r.atoms[ri.ca], r.atoms[rj.ca]));
}

bool ScoringByDOPEBack::beyondTable(const Resolved& r, int i, int j, double ca) const {
    // The tables give 0 from one bin past the last on.
    const double reach = 0.25 + 0.5 * dope_back.table().nBins();
    // By the triangle inequality no atom pair is closer than the CA distance less both extents.
    // With 30 bins the reach is 15.25, so a CA distance of 24 and extents 3 and 4 leave 17 and the
    // pair is skipped. The 1e-6 absorbs rounding.
    return ca - r.residues[i].extent - r.residues[j].extent > reach + 1e-6;
}

double ScoringByDOPEBack::residuePair(const Resolved& r, int i, int j, int interaction, bool swapped, double ca) const {
    const Residue& ri = r.residues[i];
    const Residue& rj = r.residues[j];
    // Only the second residue is tested for a C atom, so exchanging i and j can change the result.
    if (!rj.hasC || interaction < 0 || interaction >= DopeBackTable::kClasses) return 0.0;
    // Chain distance comes from the stored seq numbers, not the indices, so a gap in the numbering
    // counts.
    const int cd = std::abs(ri.seq - rj.seq);
    if (cd < dope_back.min_chain_dist || cd > dope_back.max_chain_dist) return 0.0;
    // With add_bonded set, atom pairs around the peptide bond are left out. For seq 5 and 6 these
    // are C or CA of 5 with N or CA of 6; the other pairs still count.
    const bool skipBonded = add_bonded && cd == 1;
    const bool iFirst = ri.seq < rj.seq;
    const DopeBackTable& table = dope_back.table();
    const int nBins = table.nBins();
    const PackedBins& cells = table.packed();
    const bool packed = cells.packed();

    // Atoms without a kind add nothing; they matter only where an atom pair
    // may reach 25 Å and end the walk. When the Cα distance and the two
    // residues' extents rule that out, the walk takes the atoms with a kind
    // alone, in the same order, and adds the same values.
    const Atom* atoms = r.atoms.data();
    const Atom *aBegin = atoms + ri.first, *aEnd = atoms + r.residues[i + 1].first;
    const Atom *bBegin = atoms + rj.first, *bEnd = atoms + r.residues[j + 1].first;
    if (ca + ri.extent + rj.extent < kResiduePairReach - 1e-6) {
        const Atom* kinded = r.kinded.data();
        aBegin = kinded + ri.firstKinded;
        aEnd = kinded + r.residues[i + 1].firstKinded;
        bBegin = kinded + rj.firstKinded;
        bEnd = kinded + r.residues[j + 1].firstKinded;
    }

    const double reachSq = kResiduePairReach * kResiduePairReach;
    double sum = 0.0;
    // The return inside leaves both loops, so closer atom pairs later in the order go uncounted.
    // The stored atom order is therefore part of the result and must not be changed.
    for (const Atom* a = aBegin; a != aEnd; ++a)
        for (const Atom* b = bBegin; b != bEnd; ++b) {
            const double d2 = squaredDistance(*a, *b);
            // Coincident atoms and NaN distances are passed over without ending the walk.
            if (!(d2 > 0.0)) continue;
            // sqrt is monotone and exact at 625, so only this band needs it to decide.
            if (d2 >= reachSq - 1.0 && std::sqrt(d2) >= kResiduePairReach) return sum;
            // This test has to follow the reach test, since an atom without a kind may still end
            // the walk.
            if (a->kind < 0 || b->kind < 0) continue;
            if (skipBonded && (iFirst ? a->peptideC && b->peptideN : b->peptideC && a->peptideN)) continue;
            // A cell's two sides are ordered, so a swapped class needs j's kind first.
            const int cell = swapped ? table.cellNumber(interaction, b->kind, a->kind)
                                     : table.cellNumber(interaction, a->kind, b->kind);
            if (cell < 0) continue;
            sum += packed ? DopeBackTable::interpolated(cells.row(cell), nBins, std::sqrt(d2))
                          : DopeBackTable::interpolated(table.cellValues(cell), nBins, std::sqrt(d2));
        }
    return sum;
}

void ScoringByDOPEBack::scoreColumn(Resolved& r, int j, const LowerNeighbours& near) const {
    std::array<double, DopeBackTable::kClasses>& column = r.columns[static_cast<std::size_t>(j)];
    // The storage may still hold sums of an earlier conformation.
    column.fill(0.0);
    for (const int i : near(j)) {
        bool swapped;
        const int cls = DopeBack::InteractionClass(r.residues[i].basin, r.residues[j].basin, swapped);
        // A zero factor is built into the column, which then holds 0 for that group's classes.
        // Nonzero factors and energy_coeff are applied later, in evaluate.
        if (cls < 0 || interaction_coeff[DopeBack::Group(cls)] == 0.0) continue;
        const double ca = caDistance(r, i, j);
        // Every atom pair of residues this far apart adds 0.
        if (beyondTable(r, i, j, ca)) continue;
        column[cls] += residuePair(r, i, j, cls, swapped, ca);
    }
}

double ScoringByDOPEBack::evaluate(std::vector<RESIDUE>& structure) {
    resolve(structure, mFresh);
    const int shared = mStates.place(mFresh, incremental(), sharedResidues);
    Resolved& now = mStates.current();
    const int n = static_cast<int>(structure.size());
    // Residue pairs the neighbours rule out lie beyond the table (full evaluations visit every pair).
    const double reach = 0.25 + 0.5 * dope_back.table().nBins() + 1e-6;
    mNear.reset(incremental() ? neighbours(structure, reach) : nullptr, n);
    now.columns.resize(static_cast<std::size_t>(n));
    // Column j depends only on residues 0 to j, so agreement of the leading residues is enough to
    // copy it. If residue 7 of 50 is the first to differ, columns 0 to 6 are copied and 7 to 49
    // rescored.
    for (int j = 0; j < shared && j < n; ++j) now.columns[j] = mStates.reference().columns[j];
    for (int j = shared; j < n; ++j) scoreColumn(now, j, mNear);
    double classSum[DopeBackTable::kClasses] = {};
    // Columns are added in the same order whether copied or rescored, so rounding does not depend
    // on how much was reused.
    for (int j = 0; j < n; ++j)
        for (int c = 0; c < DopeBackTable::kClasses; ++c) classSum[c] += now.columns[j][c];
    double INT[DopeBackTable::kClasses];
    for (int c = 0; c < DopeBackTable::kClasses; ++c) INT[c] = classSum[c] * energy_coeff;
    // Classes 0-2, 3-4, 5 and 6-9 share one factor each. Scaled sums of -4, 1 and -2 in the first
    // group give A = -5, which a factor of 2 turns into -10.
    const double A = interaction_coeff[0] != 0.0 ? INT[0] + INT[1] + INT[2] : 0.0;
    const double B = interaction_coeff[1] != 0.0 ? INT[3] + INT[4] : 0.0;
    const double C = interaction_coeff[2] != 0.0 ? INT[5] : 0.0;
    const double D = interaction_coeff[3] != 0.0 ? INT[6] + INT[7] + INT[8] + INT[9] : 0.0;
    return C * interaction_coeff[2] + (A * interaction_coeff[0] + B * interaction_coeff[1]) + D * interaction_coeff[3];
}

// The group factor is not applied, so a class whose factor is 0 still reports its energy.
double ScoringByDOPEBack::INTenergy(const std::vector<RESIDUE>& structure, int interaction) {
    Resolved r;
    resolve(structure, r);
    const int n = static_cast<int>(structure.size());
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            bool swapped;
            if (DopeBack::InteractionClass(r.residues[i].basin, r.residues[j].basin, swapped) != interaction) continue;
            sum += residuePair(r, i, j, interaction, swapped, caDistance(r, i, j));
        }
    return sum * energy_coeff;
}

double ScoringByDOPEBack::calcResidueDOPEBack(const RESIDUE& r1, const RESIDUE& r2, int interaction) const {
    Resolved pair;
    resolve({r1, r2}, pair);
    bool swapped;
    if (DopeBack::InteractionClass(r1.ramaBasin, r2.ramaBasin, swapped) != interaction) return 0.0;
    // Neither energy_coeff nor a group factor is applied to this value.
    return residuePair(pair, 0, 1, interaction, swapped, caDistance(pair, 0, 1));
}
