/*
 * Computes a stiffness energy for a Cα trace without any table. It first reads the positions,
 * takes their centre and radius, and builds the direction vectors, then makes one pass over the
 * residues. Aligned directions and turn shapes lower the energy, while helix or strand windows of
 * the wrong length and one window pattern raise it.
 */
#include "scoring/ScoringByTavikStiff.h"

#include "scoring/ScoringFunctionByTavik.h"

#include <cmath>

double ScoringByTavikStiff::evaluate(std::string& ss, std::vector<RESIDUE>& structure) {
    const int n = static_cast<int>(structure.size());
    if (n <= 1) return 0.0;
    mTrace.readAtoms(structure);
    mPoints.resize(structure.size());
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < n; ++k) {
        const TavikTrace::Vec& p = mTrace.P(k);
        Vector3& q = mPoints[static_cast<std::size_t>(k)];
        q.set(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        sum += q;
    }
    const Vector3 centreF = sum / static_cast<float>(n);
    const TavikTrace::Vec centre(centreF.x, centreF.y, centreF.z);
    if (!mTrace.buildVectors(true)) return 0.0;
    const double rg = CalculateRadius(mPoints);

    const auto u = [this](int k) -> const TavikTrace::Vec& { return mTrace.u(k); };
    const auto w4 = [this](int k) { return mTrace.window(k, 4); };
    double E = 0.0;
    for (int i = 0; i <= n - 2; ++i) {
        // The index limits keep each partner inside the chain: i is at most n - 6 here, so u(i +
        // 4) reaches at most n - 2, the last bond.
        const double term1 = i < n - 5 ? u(i) * u(i + 4) : 0.0;
        const double term2 = (i > 0 && i < n - 3) ? mTrace.d(i) * mTrace.d(i + 2) : 0.0;
        double theta1 = 0.0;
        if (i < n - 4) {
            const double window = w4(i).getLength();
            const bool tightTurn = u(i) * u(i + 2) < 0.0 && u(i) * u(i + 3) > 0.0 && window < 7.5;
            const bool openTurn = i > 0 && mTrace.p(i) * mTrace.p(i + 1) < 0.0 &&
                                  mTrace.p(i) * mTrace.p(i + 2) > 0.0 && window > 11.0;
            if (tightTurn || openTurn) theta1 = 1.0;
        }
        const char s = ssAt(ss, i);
        double theta2 = 0.0;
        // Residues i to i + 7 must exist, hence i < n - 7. A helix window of length 9.5 costs 1.0,
        // as would one of 11.5.
        if (i < n - 7 && s == 'H')
            theta2 = std::fabs(mTrace.window(i, 7).getLength() - 10.5);
        else if (i < n - 6 && s == 'E')
            theta2 = std::fabs(mTrace.window(i, 6).getLength() - 19.1);
        double theta3 = 0.0;
        if (i < n - 12 && w4(i) * w4(i + 4) < 0.0 && w4(i + 4) * w4(i + 8) > 0.0 && w4(i) * w4(i + 8) > 0.0)
            theta3 = 1.0;
        const double dist2center = (centre - mTrace.P(i)).getLength();
        // The half weight applies to the rewards and not to theta2 or theta3: term1 = 0.8, term2 =
        // 0.5 and theta1 = 1 give -2.3 inside the radius and -1.15 outside it.
        const double lambda = rg > dist2center ? 1.0 : 0.5;
        E += theta2 + lambda * (-term1 - term2 - theta1) + theta3;
    }
    return E;
}

double ScoringByTavikStiff::evaluate(std::string&, std::string& ss, std::vector<RESIDUE>& structure, int) {
    return evaluate(ss, structure);
}
