// Refinement of a given model: its trace taken in as the current state
// (labels from the fragment library, unit vectors from the trace), the label
// log-probability score, and the merge that copies the kept block of the
// model into a decoy and rebuilds the chain ends around it.
#include "driver/ConformationOptimizer.h"
#include "driver/ThetaTauOptimizer.h"

#include "common/FatalError.h"
#include "driver/DecoyOutput.h"
#include "driver/LabelStatistics.h"
#include "sampler/Vantrel.h"
#include "structure/Superposition.h"
#include "structure/ThetaTauBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

typedef ConformationOptimizer::Vector3 Vector3;
typedef ConformationOptimizer::Vector2 Vector2;

// BALL refuses to normalise below this length; the trace is tested up front
// so that a degenerate model ends the run with a message, not an exception.
const float kShortestVector = 1e-6f;

bool normalise(Vector3& v) {
    const float len = v.getLength();
    if (!(len >= kShortestVector)) return false;
    v /= len;
    return true;
}

double squaredDistance(const Vector3& a, const Vector3& b) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
                 dz = static_cast<double>(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

double distance(const Vector3& a, const Vector3& b) { return std::sqrt(squaredDistance(a, b)); }

// The cluster number of a label, read like strtol from its second character
// ("f12" → 12, "d0" → 0, "f" → 0); -1 when it lies outside the tables.
int tableIndex(const std::string& label) {
    if (label.empty()) return 0;
    errno = 0;
    const long k = std::strtol(label.c_str() + 1, nullptr, 10);
    if (errno == ERANGE || k < 0 || k >= kLabelStatisticsSize) return -1;
    return static_cast<int>(k);
}

// A running product kept as mantissa × 2^exponent: the same value as the
// plain product wherever that is representable, and no underflow to 0 for
// the long chains whose hundreds of small factors would reach it.
class ScaledProduct {
public:
    explicit ScaledProduct(double first) { mMantissa = std::frexp(first, &mExponent); }
    void multiply(double factor) {
        int e = 0;
        mMantissa = std::frexp(mMantissa * factor, &e);
        mExponent += e;
    }
    double log() const { return std::log(mMantissa) + mExponent * std::log(2.0); }

private:
    double mMantissa = 0.0;
    int mExponent = 0;
};

}  // namespace

// ---- labels and unit vectors from a given trace ----

void ConformationOptimizer::ReLabel(int start, int end) {
    std::cerr << "ReLabel" << std::endl;
    const int n = static_cast<int>(std::min(mStructure.size(), mLabel.size()));
    const int length = std::max(fragLen, 0);
    const std::size_t w = static_cast<std::size_t>(length);
    // RMSD centres both lists in place: each comparison gets fresh copies.
    std::vector<std::array<double, 3>> window(w), fragment(w);
    std::vector<double*> windowRows(w), fragmentRows(w);
    for (std::size_t i = 0; i < w; ++i) {
        windowRows[i] = window[i].data();
        fragmentRows[i] = fragment[i].data();
    }
    for (int pos = start; pos <= end; ++pos) {
        const int first = pos - 2;
        // A window that would leave the chain leaves the label as it is.
        if (pos < 0 || first < 0 || first + length > n || pos >= n) continue;
        double best = superposition::kNoResult;
        int index = 0;
        for (std::size_t k = 0; k < fragments.size() && static_cast<int>(k) < libLen; ++k) {
            if (fragments[k].size() < w) continue;
            for (std::size_t i = 0; i < w; ++i) {
                const Vector3& p = mStructure[static_cast<std::size_t>(first) + i];
                window[i] = {p.x, p.y, p.z};
                fragment[i] = fragments[k][i];
            }
            double r = superposition::kNoResult;
            superposition::RMSD(fragmentRows.data(), windowRows.data(), length, &r);
            if (r < best) {
                best = r;
                index = static_cast<int>(k);
            }
        }
        std::string& label = mLabel[static_cast<std::size_t>(pos)];
        label = "f" + std::to_string(index);
        std::cerr << " " << label;
    }
}

void ThetaTauOptimizer::ReAngle() {
    std::cerr << "ReAngle" << std::endl;
    const std::vector<Vector3>& S = mStructure;
    initCAs.assign(S.begin(), S.end());
    if (mFBVec.size() < S.size()) mFBVec.resize(S.size());
    for (std::size_t j = 2; j + 1 < S.size(); ++j) {
        Vector3 x = S[j - 1] - S[j];
        Vector3 z = (S[j] - S[j - 1]) % (S[j - 2] - S[j - 1]);
        Vector3 d = S[j + 1] - S[j];
        bool ok = normalise(x) && normalise(z) && normalise(d);
        Vector3 y;
        if (ok) {
            y = x % z;
            ok = normalise(y);
        }
        Vector3 u(d * x, d * y, d * z);
        if (!ok || !normalise(u) || !std::isfinite(u.x) || !std::isfinite(u.y) || !std::isfinite(u.z))
            throw DegenerateTrace("ReAngle: the Cα trace is degenerate at residue " + std::to_string(j) +
                                      " (coincident or collinear Cα among residues " + std::to_string(j - 2) + "-" +
                                      std::to_string(j + 1) + ")",
                                  static_cast<int>(j));
        mFBVec[j] = u;
    }
}

// ---- label log-probability ----

double ConformationOptimizer::calcLSP(const std::vector<RESIDUE>& residues, bool noScore) {
    const int N = mProteinSize;
    if (N < 4 || mStructure.size() != static_cast<std::size_t>(N) || mLabel.size() != static_cast<std::size_t>(N))
        throw FatalError("calcLSP: the optimizer holds no chain of at least 4 residues (Initialize has not run)");
    if (residues.size() > static_cast<std::size_t>(N))
        throw FatalError("calcLSP: the model has " + std::to_string(residues.size()) + " residues, the protein " +
                         std::to_string(N));

    std::vector<Vector3> points;
    points.reserve(residues.size());
    for (const RESIDUE& r : residues) {
        const ATOM* ca = r.findAtom("CA");
        points.emplace_back(ca ? static_cast<float>(ca->x) : 0.0f, ca ? static_cast<float>(ca->y) : 0.0f,
                            ca ? static_cast<float>(ca->z) : 0.0f);
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) sum += squaredDistance(points[i], points[j]);
    // Fewer than two points have no spread: 0, not the 0/0 of the pair mean.
    const double n = static_cast<double>(points.size());
    const double dist = points.size() >= 2 ? std::sqrt(sum / (n * n - n)) : 0.0;

    std::copy(points.begin(), points.end(), mStructure.begin());
    mLabel[0] = "d0";
    mLabel[1] = "d0";
    mLabel[static_cast<std::size_t>(N - 2)] = "f5";
    mLabel[static_cast<std::size_t>(N - 1)] = "f5";
    ReLabel(2, N - 3);

    if (noScore || !mVantrel) return 0.0;
    const double logp = calc_RefLog_P();
    const double lsp = mVantrel->calc_LSP(mLabel);
    const double diff = logp - lsp;
    const double score = 0.0024 * diff + dist;
    std::cerr << " score=" << score << "; dist=" << dist << "; lsp=" << diff << "; logp=" << logp << std::endl;
    return score;
}

double ConformationOptimizer::calc_RefLog_P() const {
    const std::size_t n = mLabel.size();
    if (n < 4) throw FatalError("calc_RefLog_P: " + std::to_string(n) + " labels; at least 4 are needed");
    // A cluster number outside the tables has probability 0, like an empty entry.
    auto pair = [](int a, int b) { return a < 0 || b < 0 ? 0.0 : Prob2[a][b]; };
    auto triplet = [](int a, int b, int c) { return a < 0 || b < 0 || c < 0 ? 0.0 : ProbT[a][b][c]; };

    int c2 = tableIndex(mLabel[2]), c1 = tableIndex(mLabel[3]);
    double p = pair(c2, c1);
    if (p == 0.0) p = 0.0001;
    ScaledProduct product(p);
    for (std::size_t i = 4; i < n; ++i) {
        const int c = tableIndex(mLabel[i]);
        const double t = triplet(c2, c1, c);
        product.multiply(t != 0.0 ? t : 0.01);
        c2 = c1;
        c1 = c;
    }
    return product.log();
}

// ---- merge onto the refinement model ----

std::vector<int> ThetaTauOptimizer::keptResidues(std::size_t n) const {
    std::vector<int> kept(n, 1);
    for (std::size_t i = 0; i < n && i < presetBondLengths.size(); ++i)
        if (presetBondLengths[i] == -1.0) kept[i] = 0;
    // The bond list has no entry for the last residue (nor past a shorter
    // merge model); the segments mark every residue.
    for (const auto& seg : refine_segments)
        for (int i = std::max(seg.first, 0); i <= seg.second && static_cast<std::size_t>(i) < n; ++i)
            kept[static_cast<std::size_t>(i)] = 0;
    return kept;
}

void ThetaTauOptimizer::buildMergedTrace(const std::string& fileN, const std::vector<Vector2>& g_angle,
                                         const std::vector<double>& bondlenList, const std::vector<Vector3>& initCAs) {
    const ThetaTauBuilder* builder = dynamic_cast<const ThetaTauBuilder*>(mStructureBuilder);
    if (!builder) throw FatalError(fileN + ": the structure builder is not a theta/tau builder; nothing is merged");
    const std::size_t n = initCAs.size();
    if (n == 0) throw FatalError(fileN + ": no refinement model (-R) to merge onto");
    if (mProteinSeq.size() < n)
        throw FatalError(fileN + ": the refinement model has " + std::to_string(n) + " residues, the sequence " +
                         std::to_string(mProteinSeq.size()));

    const std::vector<int> m_aligned = keptResidues(n);
    std::cerr << std::endl;
    for (int kept : m_aligned) std::cerr << kept;
    std::cerr << std::endl;

    mBestStructure.resize(n);
    try {
        builder->build_final(mProteinSeq, g_angle, mBestStructure, bondlenList, m_aligned, initCAs);
    } catch (const FatalError& e) {
        throw FatalError(fileN + ": " + e.what());
    }
}

void ThetaTauOptimizer::writeMergedFile(DecoyFile& file, const std::string& fileN, bool scoreMainTerm) {
    std::vector<RESIDUE> protein;
    GetConformation(mProteinSeq, mBestStructure, protein);
    // The full chain, not the Cα trace: the radius term reads the Cα alone
    // (the greedy search's score), a DOPE main term scores only atoms.
    // The br, rg and ru line then describes this chain too.
    if (scoreMainTerm && mScoringFunction) mEnergy = calcEnergy(protein, 0);
    std::ostringstream out;
    try {
        writeEnergyRemarks(out, mEnergy, mScoringFunction);
        writeBackboneAtoms(out, mProteinSeq, protein);
    } catch (const PdbFieldOverflow& e) {
        throw FatalError(fileN + ": " + e.what());
    }
    file.write(out.str());
}

void ThetaTauOptimizer::mergeDecoy(const std::string& fileN, const std::vector<Vector2>& g_angle,
                                   const std::vector<double>& bondlenList, const std::vector<Vector3>& initCAs) {
    buildMergedTrace(fileN, g_angle, bondlenList, initCAs);
    std::cout << " file= " << fileN << std::endl;
    DecoyFile file(fileN);
    // No search has set the energy of a merge run.
    writeMergedFile(file, fileN, true);
    if (!file.publish(fileN)) throw FatalError(fileN + ": the file exists already; the merged decoy is not written");
}

void ThetaTauOptimizer::writeMergedDecoy(const std::string& outdir) {
    randomSeed = static_cast<int>(drawDecoyNumber(static_cast<std::uint32_t>(randomSeed)));
    std::string name = decoyFileName(outdir, mProteinName, static_cast<std::uint32_t>(randomSeed));

    // Angles and bond lengths of the kept trace, in the builder's convention.
    const std::size_t n = mBestStructure.size();
    std::vector<Vector2> g_angle(n);
    for (std::size_t i = 0; i < n && i < mBestFBVec.size(); ++i) {
        const Vector3& u = mBestFBVec[i];
        // Rounding may carry a unit vector's x a hair past ±1.
        const float cx = std::max(-1.0f, std::min(1.0f, u.x));
        g_angle[i].set(std::acos(cx), std::atan2(u.z, u.y));
    }
    std::vector<double> bondLenList;
    for (std::size_t i = 1; i < n; ++i) bondLenList.push_back(distance(mBestStructure[i - 1], mBestStructure[i]));

    buildMergedTrace(name, g_angle, bondLenList, initCAs);
    DecoyFile file(name);
    writeMergedFile(file, name, false);
    name = publishDecoy(file, outdir, mProteinName, name, randomSeed);
    // The writer's line and the merge's, as both report the file.
    std::cout << " file= " << name << std::endl;
    std::cout << " file= " << name << std::endl;
}
