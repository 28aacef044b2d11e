/*
 * Supplies the default behaviour of an energy term and the geometry measures that terms share. The
 * Init and evaluate defaults do nothing and return 0, so a term overrides just the forms it
 * supports. MassCenter stores the centre that radial and burial_ratio measure from, so it has to
 * run before them on the same conformation. CalculateRadius needs no centre, as it works from pair
 * distances.
 */
#include "scoring/ScoringFunction.h"

#include "common/AtomNames.h"

#include <algorithm>
#include <cmath>

int ScoringFunction::Init(std::string) { return 0; }
int ScoringFunction::Init(std::string, std::string) { return 0; }
int ScoringFunction::Init(std::string, const std::vector<int>&) { return 0; }
int ScoringFunction::Init(std::string, std::vector<std::string>&) { return 0; }

// Null tells the caller to test every pair itself. The limit is written as a negated range so that
// a NaN reach, which fails both comparisons, is caught as well. The pointer returned belongs to
// mNeighbours and must not be deleted.
const ResidueNeighbours* ScoringFunction::neighbours(const std::vector<RESIDUE>& prot, double reach) {
    // A reach that is not a finite distance rules out no pair.
    if (!(reach >= 0.0 && reach < 1e6)) return nullptr;
    // Created on first need, and not when shareNeighbours has already supplied an index.
    if (!mNeighbours) mNeighbours = std::make_shared<ResidueNeighbours>();
    return mNeighbours->update(prot, reach) ? mNeighbours.get() : nullptr;
}

double ScoringFunction::estimateNativeScore(std::string&, std::string&) { return 1.1754943508222875e-38; }

// A call to a form that a term does not override lands here and scores 0 without any error.
double ScoringFunction::evaluate(std::string&, std::string&, std::vector<Vector3>&) { return 0.0; }
double ScoringFunction::evaluate(std::string&, std::string&, BALL::Protein*) { return 0.0; }
double ScoringFunction::evaluate(std::vector<RESIDUE>&) { return 0.0; }
double ScoringFunction::evaluate(std::vector<RESIDUE>&, int, int) { return 0.0; }
double ScoringFunction::evaluate(std::string&, std::vector<RESIDUE>&) { return 0.0; }
double ScoringFunction::evaluate(std::string&, std::string&, std::vector<RESIDUE>&, int) { return 0.0; }

double ScoringFunction::squaredDistanceRows(const std::vector<Vector3>& structure, std::size_t from, double sum,
                                            double* rowSums) {
    const std::size_t n = structure.size();
    // Row 0 has no pairs, so the loop starts at 1 at the earliest and rowSums[0] is never written.
    // Passing the sum kept after row from - 1 repeats the additions of a full run in the same
    // order, which gives the same value to the last bit.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < n; ++i) {
        const Vector3& p = structure[i];
        for (std::size_t j = 0; j < i; ++j) {
            const Vector3& q = structure[j];
            const double dx = double(p.x) - q.x, dy = double(p.y) - q.y, dz = double(p.z) - q.z;
            sum += dx * dx + dy * dy + dz * dz;
        }
        if (rowSums) rowSums[i] = sum;
    }
    return sum;
}

double ScoringFunction::CalculateRadius(const std::vector<Vector3>& structure) {
    const std::size_t n = structure.size();
    if (n < 2) return 0.0;
    const double nd = static_cast<double>(n);
    // The sum holds each pair once but is divided by n^2 - n, the count of ordered pairs. Two
    // points 2 apart give sqrt(4 / 2) = 1.41, whereas their root mean square distance from the
    // centre is 1. Using a double keeps n * n from overflowing.
    return std::sqrt(squaredDistanceRows(structure, 1, 0.0) / (nd * nd - nd));
}

bool ScoringFunction::isHydroPhobe(const std::string& aa) {
    // ALA PHE ILE LEU MET VAL TRP TYR, letter by letter: every term reads it
    // for every residue of every evaluation.
    if (aa.size() != 3) return false;
    const char a = aa[0], b = aa[1], c = aa[2];
    switch (a) {
        case 'A': return b == 'L' && c == 'A';
        case 'P': return b == 'H' && c == 'E';
        case 'I': return b == 'L' && c == 'E';
        case 'L': return b == 'E' && c == 'U';
        case 'M': return b == 'E' && c == 'T';
        case 'V': return b == 'A' && c == 'L';
        // T covers both TRP and TYR; THR falls through to false.
        case 'T': return (b == 'R' && c == 'P') || (b == 'Y' && c == 'R');
        default: return false;
    }
}

void ScoringFunction::MassCenter(const std::vector<RESIDUE>& prot) {
    Vector3 sum(0.0f, 0.0f, 0.0f);
    int count = 0;
    for (const RESIDUE& r : prot)
        for (const ATOM& a : r.arrAtoms) {
            // Absent atoms must count in neither the sum nor the divisor, or their coordinates
            // would shift the centre.
            if (!a.present()) continue;
            sum += getPosition(a);
            ++count;
        }
    massCenter = count > 0 ? sum / static_cast<float>(count) : Vector3(0.0f, 0.0f, 0.0f);
}

namespace {
// A null atom is measured as if it stood at the origin. Coordinates are narrowed to float first,
// as getPosition does for the centre.
double distanceTo(const Vector3& c, const ATOM* a) {
    const double x = a ? static_cast<float>(a->x) : 0.0;
    const double y = a ? static_cast<float>(a->y) : 0.0;
    const double z = a ? static_cast<float>(a->z) : 0.0;
    const double dx = double(c.x) - x, dy = double(c.y) - y, dz = double(c.z) - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

void ScoringFunction::radial(const std::vector<RESIDUE>& prot) {
    const std::size_t n = prot.size();
    if (n == 0) {
        rg = ru = 0.0;
        return;
    }
    // A residue without CA counts as a CA at the origin.
    // Each distance once: the deviation below reads them again.
    mCentreDistances.resize(n);
    double sum = 0.0, sumSq = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = distanceTo(massCenter, namedAtom(prot[k], AtomName::CA));
        mCentreDistances[k] = d;
        sum += d;
        sumSq += d * d;
    }
    // rg is a root mean square and ru a sample standard deviation: distances 3 and 5 give rg =
    // sqrt(17) = 4.12 and ru = sqrt(2) = 1.41. A single residue would make the n - 1 divisor zero,
    // so ru is set to 0 before that.
    rg = std::sqrt(sumSq / static_cast<double>(n));
    if (n < 2) {
        ru = 0.0;
        return;
    }
    const double mean = sum / static_cast<double>(n);
    double dev = 0.0;
    for (const double distance : mCentreDistances) {
        const double d = distance - mean;
        dev += d * d;
    }
    ru = std::sqrt(dev / static_cast<double>(n - 1));
}

void ScoringFunction::burial_ratio(const std::vector<RESIDUE>& prot) {
    double hydro = 0.0, other = 0.0;
    int nHydro = 0, nOther = 0;
    for (const RESIDUE& r : prot) {
        const ATOM* cb = namedAtom(r, AtomName::CB);
        // A residue without a CB, such as glycine, joins neither group.
        if (!cb) continue;
        const double d = distanceTo(massCenter, cb);
        const double q = d * d;
        if (isHydroPhobe(r.name)) {
            hydro += q * q;
            ++nHydro;
        } else {
            other += q * q;
            ++nOther;
        }
    }
    // An empty group, or an all-zero denominator, gives the neutral ratio.
    if (nHydro == 0 || nOther == 0 || other <= 0.0) {
        br = 1.0;
        return;
    }
    // The sums hold fourth powers of the distance, so far atoms dominate. Hydrophobic CBs at 2 and
    // others at 4 give sqrt(16) / sqrt(256) = 0.25; a value below 1 means the hydrophobic ones lie
    // nearer the centre.
    br = std::sqrt(hydro / nHydro) / std::sqrt(other / nOther);
}
