// ScoringFunction: the interface of every energy term, with the geometry
// measures (radius, mass centre, radial spread, burial ratio) terms share.
#pragma once

#include "common/Residue.h"
#include "scoring/ResidueNeighbours.h"

#include <BALL/MATHS/vector3.h>

#include <memory>
#include <string>
#include <vector>

namespace BALL {
class Protein;
}

typedef BALL::TVector3<float> Vector3;

class ScoringFunction {
public:
    ScoringFunction() = default;
    virtual ~ScoringFunction() = default;

    virtual int Init(std::string dat_file1);
    virtual int Init(std::string dat_file1, std::string dat_file2);
    // data: one value per residue (the confidences of the predicted secondary structure).
    virtual int Init(std::string dat_file1, const std::vector<int>& data);
    virtual int Init(std::string dat_file1, std::vector<std::string>& data);

    // The smallest positive normal float, not 0: callers divide by it.
    virtual double estimateNativeScore(std::string& sequence, std::string& ss);

    // The six evaluate forms: coordinate list, protein, residue list, range,
    // secondary structure, full.
    virtual double evaluate(std::string& sequence, std::string& ss, std::vector<Vector3>& structure);
    virtual double evaluate(std::string& sequence, std::string& ss, BALL::Protein* protein);
    virtual double evaluate(std::vector<RESIDUE>& structure);
    virtual double evaluate(std::vector<RESIDUE>& structure, int start, int end);
    virtual double evaluate(std::string& ss, std::vector<RESIDUE>& structure);
    virtual double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start);

    // sqrt(sum over pairs |pi - pj|^2 / (n^2 - n)); 0 for fewer than two points.
    static double CalculateRadius(const std::vector<Vector3>& structure);
    // CalculateRadius's sum: sum plus the squared distances of the pairs
    // (i, j), j < i, of the rows i from `from` on, added in order; with
    // rowSums (n values), rowSums[i] gets the sum after row i.
    static double squaredDistanceRows(const std::vector<Vector3>& structure, std::size_t from, double sum,
                                      double* rowSums = nullptr);
    static Vector3 getPosition(const ATOM& a) {
        return Vector3(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z));
    }
    static bool isHydroPhobe(const std::string& aa);

    // Mean position of every present atom; sets massCenter.
    void MassCenter(const std::vector<RESIDUE>& prot);
    // rg and ru of the CA distances from massCenter; MassCenter must run first.
    void radial(const std::vector<RESIDUE>& prot);
    // br from the CB distances to massCenter; MassCenter must run first.
    void burial_ratio(const std::vector<RESIDUE>& prot);

    // Terms that keep the pair sums of their last evaluations rescore only
    // the pairs a move changed (scoring/IncrementalCache.h), with the same
    // value bit for bit. Off, every evaluation is a full one: the oracle the
    // tests compare with. Terms without an incremental path ignore it.
    void setIncremental(bool on) { mIncremental = on; }
    bool incremental() const { return mIncremental; }
    // Leading residues whose pairs the last evaluation took from a kept
    // state instead of scoring them (0 for a full evaluation).
    virtual int reusedResidues() const { return 0; }

    // The residue neighbours of an energy's terms (scoring/ResidueNeighbours.h):
    // the terms given one index build it once per conformation. A term never
    // given one keeps its own.
    void shareNeighbours(std::shared_ptr<ResidueNeighbours> index) { mNeighbours = std::move(index); }
    // The index made that of prot with at least this reach; null when a
    // coordinate is not a number and no pair may be ruled out.
    const ResidueNeighbours* neighbours(const std::vector<RESIDUE>& prot, double reach);

    double rg = 0.0;
    double ru = 0.0;
    double br = 0.0;
    // Compactness checks compare rg with this; large until replica exchange sets it.
    double estimated_rg = 1000.0;
    Vector3 massCenter{0.0f, 0.0f, 0.0f};
    std::string mName;
    double mHBEnergy = 0.0;
    double mBurialPenalty = 0.0;

private:
    bool mIncremental = true;
    std::shared_ptr<ResidueNeighbours> mNeighbours;
    std::vector<double> mCentreDistances;  // radial's, kept to save the allocation
};
