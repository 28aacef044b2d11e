// ConformationOptimizer: the conformation search of one protein, and its
// theta/tau and phi/psi representations. The operations main calls are
// declared here; those not built yet end the run with one line, status 1.
#pragma once

#include "common/Residue.h"

#include <BALL/MATHS/vector2.h>
#include <BALL/MATHS/vector3.h>

#include <string>
#include <utility>
#include <vector>

class StructureBuilder;

class ConformationOptimizer {
public:
    typedef BALL::TVector3<float> Vector3;
    typedef BALL::TVector2<float> Vector2;

    ConformationOptimizer() = default;
    explicit ConformationOptimizer(const std::string& proteinName) : mProteinName(proteinName) {}
    virtual ~ConformationOptimizer() = default;
    ConformationOptimizer(const ConformationOptimizer&) = delete;
    ConformationOptimizer& operator=(const ConformationOptimizer&) = delete;

    void setProteinName(const std::string& name) { mProteinName = name; }
    void setStructureBuilder(StructureBuilder* builder) { mStructureBuilder = builder; }

    virtual int GetNativeConformation(const std::string& pdbFile);
    virtual void Initialize(int randomSeed);
    virtual void printVi(int pos);
    virtual double calcLSP(std::vector<RESIDUE>& residues, bool setCurrent);
    virtual void ReAngle();
    virtual void GreedySearch(const std::string& outdir);
    virtual void MCMCSearch(const std::string& outdir, int bUseSimulatedAnnealing, double factor);
    virtual void ReplicaExchange(const std::string& outdir);

    std::vector<double> presetBondLengths;
    std::vector<std::pair<int, int>> refine_segments;
    std::vector<Vector3> initCAs;
    bool bMergePDB = false;

protected:
    StructureBuilder* mStructureBuilder = nullptr;  // not owned
    std::string mProteinName;
};

class ThetaTauOptimizer : public ConformationOptimizer {
public:
    using ConformationOptimizer::ConformationOptimizer;

    virtual void mergeDecoy(const std::string& name, const std::vector<Vector2>& angles,
                            const std::vector<double>& bondLengths, const std::vector<Vector3>& cas);
};

class PhiPsiOptimizer : public ConformationOptimizer {
public:
    using ConformationOptimizer::ConformationOptimizer;
};
