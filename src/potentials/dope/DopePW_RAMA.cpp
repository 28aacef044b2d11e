/*
 * Sorts residue pairs into contact classes and scores their atom pairs from the table each class
 * selects. FindBetaStrands() and SetContinuity() fill the shared pairs tables, which ClassOf()
 * reads, so they must run before it. Its variant and classArg then go to Energy() with the atom
 * kinds from KindsOf(). The four name-based lookups reach the same Energy() through ByName(), with
 * the class given by the caller.
 */
#include "potentials/dope/DopePW_RAMA.h"

void DopePW_RAMA::FindBetaStrands(int seq_length) {
    if (seq_length != pairs.size()) pairs.resize(seq_length);
    pairs.findBridges();
}

void DopePW_RAMA::SetContinuity(int seq_length) {
    if (seq_length != pairs.size()) pairs.resize(seq_length);
    pairs.setContinuity();
}

DopePW_RAMA::PairClass DopePW_RAMA::ClassOf(int i, int k) const {
    const bool sameSegment = pairs.continuity[i] == pairs.continuity[k];
    const int pw = pairs.at(BackbonePairTables::PropWash, i, k);
    const int ee = pairs.at(BackbonePairTables::EE, i, k);
    // The order of the tests decides: a bridged pair with a propeller-wash class falls through to
    // Strand, and a shared segment wins over a bridge mark.
    if (!sameSegment && pw >= 1 && ee == 0) return {PropWash, pw, 30.0, 10.0};
    if (sameSegment) return {Continuous, pairs.secstr[i], 10.0, 10.0};
    if (ee >= 1) return {Strand, ee, 15.0, 15.0};
    // The 10 Å reach without a Cβ matches the distance at which Energy() returns 0 for such pairs.
    return {Unpaired, 0, 15.0, 10.0};
}

int DopePW_RAMA::TableOf(Variant v, int classArg) {
    switch (v) {
        case Continuous:
            return classArg == 0 ? PW_HH_cont : classArg == 1 ? PW_EE_cont : classArg == 2 ? PW_CC_cont : -1;
        case Strand:
            return classArg == 1 ? PW_0EEp_ncont : classArg == 2 ? PW_0EEap_ncont : -1;
        case Unpaired:
            return PW_0A_ncont;
        case PropWash:
            return classArg == 1 ? PW_1A_ncont : classArg == 2 ? PW_2A_ncont : -1;
    }
    return -1;
}

void DopePW_RAMA::KindsOf(int r, int a, int kinds[kTables]) const {
    // Kinds are looked up table by table, so kinds[t] is meant for table t and no other.
    for (int t = 0; t < kTables; ++t) kinds[t] = Tables().kind(t, r, a);
}

double DopePW_RAMA::Energy(Variant v, int classArg, const int kinds0[kTables], const int kinds1[kTables],
                           double distance, bool CB, int cd) const {
    const double cutoff = v == PropWash ? dist_cutoff_ncont : dist_cutoff;
    // Written as a negation so that a NaN distance is rejected too; the n_bins test keeps the
    // division below from dividing by 0.
    if (!(distance > 0.0 && distance < cutoff) || n_bins < 1) return 0.0;
    // Bin centres lie at half bins. With a cut-off of 15 and 30 bins, distance 4.0 gives x = 7.5,
    // so b is 7 and f is 0.5, the mean of bins 7 and 8.
    const double x = distance / (cutoff / n_bins) - 0.5;
    const int b = static_cast<int>(x);
    if (b < 1) return kClash;
    const int t = TableOf(v, classArg);
    // Tested before t indexes the kinds and coefficient arrays.
    if (t < 0 || b >= n_bins) return 0.0;
    double e = 0.0;
    // An atom without a kind in this table leaves e at 0, which passes through the screening below
    // as 0.
    if (kinds0[t] >= 0 && kinds1[t] >= 0) {
        const double* row = Tables().energies(t, kinds0[t], kinds1[t]);
        const double f = x - b;
        e = (1.0 - f) * row[b] + f * (b + 1 < n_bins ? row[b + 1] : 0.0);
    }
    const double scaled = e * coefficient[t];

    if (v == Continuous || v == Strand) {
        if (distance > 6.0 && e > 0.0) return 0.0;
        // Antiparallel strands: attraction at short separation stays unscaled,
        // by chain separation as the pairwise engine reads it (the residue
        // codes of the table files say nothing about the chain).
        if (t == PW_0EEap_ncont) return e < 0.0 && cd > 7 ? scaled : e;
        return e < 0.0 ? scaled : e;
    }
    if (!CB) {
        if (distance > 10.0) return 0.0;
        if (distance > 4.0 && e > 0.0) return 0.0;
        if (e >= 0.0) return e;
        // Attraction counts from chain separation 7 on: e = -0.4 at 7 Å gives 0 for cd 6 and -0.4
        // times the coefficient for cd 7.
        return cd > 6 ? scaled : 0.0;
    }
    // With a Cβ, repulsion between 4 and 8 Å survives if cd is at least 5.
    if (distance > 4.0 && e > 0.0 && cd <= 4) return 0.0;
    if (distance > 8.0 && e > 0.0) return 0.0;
    if (e >= 0.0) return e;
    return cd <= 6 ? 0.0 : e;
}

double DopePW_RAMA::ByName(Variant v, int classArg, const std::string& res0, const std::string& atom0,
                           const std::string& res1, const std::string& atom1, double distance, bool CB,
                           int cd) const {
    const int r0 = GetResidueCode(res0), a0 = GetAtomCode(atom0);
    const int r1 = GetResidueCode(res1), a1 = GetAtomCode(atom1);
    // Unknown names must stop here, since KindsOf() and Energy() take the codes as given.
    if (r0 < 0 || a0 < 0 || r1 < 0 || a1 < 0) return 0.0;
    int k0[kTables], k1[kTables];
    KindsOf(r0, a0, k0);
    KindsOf(r1, a1, k1);
    return Energy(v, classArg, k0, k1, distance, CB, cd);
}

double DopePW_RAMA::DOPE_PW_continuous(const std::string& res0, const std::string& atom0, const std::string& res1,
                                       const std::string& atom1, double distance, int SecStr_val) const {
    // The continuous branch of Energy() reads neither CB nor cd, so false and 0 are placeholders.
    return ByName(Continuous, SecStr_val, res0, atom0, res1, atom1, distance, false, 0);
}

double DopePW_RAMA::DOPE_PW_strand(const std::string& res0, const std::string& atom0, const std::string& res1,
                                   const std::string& atom1, double distance, int EE_val, int cd) const {
    return ByName(Strand, EE_val, res0, atom0, res1, atom1, distance, false, cd);
}

double DopePW_RAMA::DOPE_PW_0(const std::string& res0, const std::string& atom0, const std::string& res1,
                              const std::string& atom1, double distance, bool CB, int cd) const {
    // Unpaired has a single table, so TableOf() ignores the class argument 0.
    return ByName(Unpaired, 0, res0, atom0, res1, atom1, distance, CB, cd);
}

double DopePW_RAMA::PropWashEnergy(const std::string& res0, const std::string& atom0, const std::string& res1,
                                   const std::string& atom1, double distance, bool CB, int cd, int pw_val) const {
    return ByName(PropWash, pw_val, res0, atom0, res1, atom1, distance, CB, cd);
}
