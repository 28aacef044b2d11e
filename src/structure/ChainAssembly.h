// ChainAssembly: the full residues of one Cα trace kept together with the
// trace they were built from, so that assembling a later trace places again
// only the residues whose Cα neighbourhood changed. The residues are those
// BackboneAssembler::GetConformation gives for the same trace, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <BALL/MATHS/vector3.h>

#include "common/Residue.h"
#include "structure/bbq.h"

class BackboneAssembler;

class ChainAssembly {
public:
    typedef BALL::Vector3 Vector3;

    // The residues of the trace last assembled here. Callers read them; a
    // change would be carried into later assemblies.
    std::vector<RESIDUE>& residues() { return mResidues; }
    const std::vector<RESIDUE>& residues() const { return mResidues; }

    // How many leading points of trace equal (bit for bit) those this chain
    // was assembled from, for the same sequence and tables; 0 otherwise.
    std::size_t sharedPrefix(const std::string& seq, const std::vector<Vector3>& trace,
                             unsigned tablesGeneration) const;

    // Assembles the first seq.size() points of trace. A residue depends on
    // the Cα within two positions of its own: one whose Cα all lie in the
    // prefix shared with this chain's last trace is left as it is, one whose
    // Cα lie in the prefix shared with reference is copied from there, every
    // other one is placed afresh. The caller checks tables and sizes.
    void update(BackboneAssembler& tables, const std::string& seq, const std::vector<Vector3>& trace,
                const ChainAssembly* reference);

private:
    // Atoms a residue may hold, as bits in the order of its atom list.
    enum AtomBit : std::uint8_t {
        kCA = 1,
        kSlot = 2,  // "CB", or a glycine's nameless slot
        kC = 4,
        kO = 8,
        kN = 16,
        kHN = 32,
        kSG = 64,
    };
    static constexpr std::uint8_t kUnset = 0;  // every residue holds CA

    // What the sequence fixes about a residue.
    struct Kind {
        bool glycine = false;
        bool proline = false;
        bool hasCentre = false;  // a side-chain centre entry, and not glycine
        std::pair<Vector3, Vector3> centre;
    };
    // What the last assembly found for a residue.
    struct Site {
        bool placed = false;  // BBQ placed its C, O, CB and the next N
        BBQ::Placement at;
        std::uint8_t layout = kUnset;
    };

    void resetFor(const BackboneAssembler& tables, const std::string& seq);
    void copyResidue(const ChainAssembly& from, std::size_t i);
    void placeResidue(BBQ& bbq, std::size_t i);
    void completeResidue(const BackboneAssembler& tables, std::size_t i);
    // Gives residue r the atoms of layout, all at the origin, when it holds others.
    void shape(std::size_t i, std::uint8_t layout);

    bool mValid = false;
    unsigned mGeneration = 0;
    std::string mSequence;
    std::vector<Vector3> mTrace;
    std::vector<RESIDUE> mResidues;
    std::vector<Kind> mKinds;
    std::vector<Site> mSites;
};
