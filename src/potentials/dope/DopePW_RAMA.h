// DopePW_RAMA: the pairwise contact-class DOPE potential with the
// propeller-wash classification of a chain. Each atom pair of two residues
// is looked up in one of DopePW's eight tables, chosen by the residues'
// backbone classification: the same continuous helix, strand or coil
// segment; a parallel or antiparallel β-bridge neighbourhood; or, unpaired,
// by the propeller-wash class of the two side chains. Each table has its own
// screening of repulsive and attractive values by distance and chain
// separation.
#pragma once

#include "potentials/dope/BackbonePairTables.h"
#include "potentials/dope/DopePW.h"

#include <string>

class DopePW_RAMA : public DopePW {
public:
    // The value of an atom pair closer than one and a half bins, whatever
    // the table.
    static constexpr double kClash = 10.0;
    // The four lookups.
    enum Variant { Continuous, Strand, Unpaired, PropWash };

    // Strand bridges over the chain of seq_length residues (classified
    // before): EE marks and the strand code (see BackbonePairTables).
    void FindBetaStrands(int seq_length);
    // Segment numbers of the chain's codes: one number per run of equal codes.
    void SetContinuity(int seq_length);

    // Lookups by name; res0/atom0 belong to the residue earlier in the chain
    // and cd is the chain separation. 0 for a name the tables never gave and
    // for a distance outside (0, cut-off) or not finite; kClash inside the
    // first one and a half bins (also for a class that selects no table).
    //   continuous: SecStr_val 0 helix, 1 strand, 2 coil;
    //   strand: EE_val 1 parallel, 2 antiparallel;
    //   unpaired (DOPE_PW_0) and PropWashEnergy (pw_val 1 or 2): CB is true
    //   when either atom is a Cβ; the propeller-wash cut-off is
    //   dist_cutoff_ncont.
    double DOPE_PW_continuous(const std::string& res0, const std::string& atom0, const std::string& res1,
                              const std::string& atom1, double distance, int SecStr_val) const;
    double DOPE_PW_strand(const std::string& res0, const std::string& atom0, const std::string& res1,
                          const std::string& atom1, double distance, int EE_val, int cd) const;
    double DOPE_PW_0(const std::string& res0, const std::string& atom0, const std::string& res1,
                     const std::string& atom1, double distance, bool CB, int cd) const;
    double PropWashEnergy(const std::string& res0, const std::string& atom0, const std::string& res1,
                          const std::string& atom1, double distance, bool CB, int cd, int pw_val) const;

    // The lookups on codes, for pair loops that resolve names once.
    // The lookup the atom pairs of residues i and k (k >= i + 2) take, from
    // the classification: propeller wash when the two lie in different
    // segments, unpaired, with a propeller-wash class; else continuous in
    // one segment, strand when bridged, unpaired otherwise. Beyond reach
    // (30 Å for propeller wash, 10 Å in one segment, 15 Å otherwise) an atom
    // pair scores 0, and one without a Cβ beyond reachWithoutCB.
    struct PairClass {
        Variant variant;
        int classArg;
        double reach;
        double reachWithoutCB;
    };
    PairClass ClassOf(int i, int k) const;
    // The table a variant reads for its class argument; -1 for none.
    static int TableOf(Variant v, int classArg);
    // The cut-off a table is read with.
    double CutoffOf(int table) const {
        return table == PW_1A_ncont || table == PW_2A_ncont ? dist_cutoff_ncont : dist_cutoff;
    }
    // The kinds of residue code r, atom code a in every table (-1: none).
    void KindsOf(int r, int a, int kinds[kTables]) const;
    // The pair energy of a variant from the kinds of its two atoms (the
    // name forms after looking the codes up); unknown codes are the
    // caller's to catch.
    double Energy(Variant v, int classArg, const int kinds0[kTables], const int kinds1[kTables], double distance,
                  bool CB, int cd) const;

    // Classification of the chain in hand, sized by it: pw_vec (PropWash),
    // pap_vec (Pap), EE_vec (EE), OH_hbond_vec (OHHBond), HO_hbond_vec
    // (HOHBond), the alignment flags, SecStr_vec (secstr: 0 helix, 1 strand,
    // 2 other) and continuity_vec (continuity).
    BackbonePairTables pairs;

private:
    double ByName(Variant v, int classArg, const std::string& res0, const std::string& atom0, const std::string& res1,
                  const std::string& atom1, double distance, bool CB, int cd) const;
};
