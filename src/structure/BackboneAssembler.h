// BackboneAssembler: full residues from a sequence and a Cα trace. BBQ places
// N, C, O and Cβ; the assembler adds the first residue's N, amide hydrogens
// "HN", side-chain centres "SG", and phi, psi and the Ramachandran basin of
// the interior residues. Owns the BBQ table, the basin typology and the
// side-chain centre table for the optimizer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <BALL/MATHS/vector3.h>

#include "common/Residue.h"
#include "structure/ChainAssembly.h"
#include "structure/RamaTypology.h"
#include "structure/SideChainCenters.h"
#include "structure/bbq.h"

// Three-letter names of the one-letter codes A..Y, indexed by letter - 'A';
// B, J, O, U and X name no amino acid and hold "".
extern const char* const arrResidueName[25];

class BackboneAssembler {
public:
    typedef BALL::Vector3 Vector3;

    BackboneAssembler() = default;

    // mBBQ = a table read from database (its model-directory "BBQ.dat").
    void LoadBBQ(const std::string& database);
    void setBBQ(std::unique_ptr<BBQ> bbq);
    // mpRamaTyp = an empty typology, then LoadFromFile(fileName).
    void LoadRamaTypology(const std::string& fileName);
    void setRamaTypology(std::unique_ptr<RamaTypology> typology);
    // Adds the entries of a side-chain centre file; always true.
    bool ReadSideChainComm(const std::string& fname);

    BBQ* bbq() { return mBBQ.get(); }
    const RamaTypology* ramaTypology() const { return mpRamaTyp.get(); }
    // The writable table: assemblies made before a change are not reused.
    mapSideChainCenter& sideChainCenters() {
        ++mGeneration;
        return mSideChainCenters;
    }
    const mapSideChainCenter& sideChainCenters() const { return mSideChainCenters; }
    // Changes whenever a table is replaced or opened for writing.
    unsigned tablesGeneration() const { return mGeneration; }

    // The three-letter name of a one-letter code; "" outside A..Y and for
    // the letters that name no amino acid.
    static std::string residueName(char letter);

    // Appends one full residue per letter of seq, placed at structure[0],
    // structure[1], ... Throws FatalError when the trace is shorter than seq,
    // when no BBQ table or typology has been loaded, or when the BBQ table is
    // empty. An atom whose construction meets degenerate geometry (coinciding
    // or collinear points) is left out; the assembly itself never fails on
    // geometry.
    void GetConformation(const std::string& seq, const std::vector<Vector3>& structure,
                         std::vector<RESIDUE>& protein);

    // The residues GetConformation gives for seq and structure, assembled in
    // a chain the assembler keeps: of its two chains, the one holding kept
    // (the state the caller's moves start from; or else the one sharing the
    // longer prefix with structure) is left alone and serves as reference,
    // the other is brought to structure, placing again only the residues
    // whose Cα within two positions differ from both. Once the chains hold
    // the sequence nothing is allocated but by ANN, the first time a bin
    // triple is looked up in the BBQ table. The list stays valid until the
    // next call; callers must not change it. Throws as GetConformation does.
    std::vector<RESIDUE>& assemble(const std::string& seq, const std::vector<Vector3>& structure,
                                   const std::vector<Vector3>* kept = nullptr);

    // Amide H 1 Å from N1 on the outer bisector of C0-N1-CA1. False (x, y, z
    // unchanged) when the bisector is undefined.
    static bool ConstructNH(const Vector3& C0, const Vector3& N1, const Vector3& CA1, double& x,
                            double& y, double& z);
    // N 1.48 Å from Ca, tetrahedral (109.47°) to both Cb and C, on the side
    // opposite to (Cb - Ca) × (C - Ca). False when Cb, Ca, C are collinear or
    // coincide.
    static bool ConstructTerminalN(const Vector3& C, const Vector3& Cb, const Vector3& Ca, double& x,
                                   double& y, double& z);
    // Side-chain centre of a residue of type aa at CA from the table entry in
    // the frame of CAp, CA, CAn. False (SG unchanged) for "GLY", a name without
    // an entry, or a degenerate frame.
    bool ConstructSG(const Vector3& CAp, const Vector3& CA, const Vector3& CAn, Vector3& SG,
                     const std::string& aa) const;
    // ConstructSG once the entry (open point, closed point) is found.
    static bool placeSideChainCentre(const Vector3& CAp, const Vector3& CA, const Vector3& CAn,
                                     const std::pair<Vector3, Vector3>& entry, Vector3& SG);

private:
    // Throws unless tables are loaded and the trace covers the sequence.
    void checkInputs(const std::string& seq, const std::vector<Vector3>& structure) const;

    std::unique_ptr<BBQ> mBBQ;
    std::unique_ptr<RamaTypology> mpRamaTyp;
    mapSideChainCenter mSideChainCenters;
    unsigned mGeneration = 0;
    ChainAssembly mChains[2];
};
