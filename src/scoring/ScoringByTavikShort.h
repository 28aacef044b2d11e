// ScoringByTavikShort: local shape of a Cα chain from three distance tables
// along it — Cα(i)–Cα(i+2) (two bins split at 6.03 Å), Cα(i)–Cα(i+3) signed
// by the handedness of the four Cα atoms, and Cα(i)–Cα(i+4). Returns the
// Cα(i)–Cα(i+2) sum; the other two stay available through getEnergy4/5.
#pragma once

#include "scoring/ScoringFunctionByTavik.h"
#include "scoring/TavikTrace.h"

#include <vector>

// Bin of a finite Cα(i)–Cα(i+2) distance: 0 below 6.03 Å, 1 from 6.03 Å.
inline int tavikBin13(double d) { return d < 6.03 ? 0 : 1; }
// Bin of a finite signed Cα(i)–Cα(i+3) distance s: with t = s + 12, 0 up to
// t = 1, k for t in [k + 0.5, k + 1.5), 23 from t = 24.
inline int tavikBin14(double s) {
    const double t = s + 12.0;
    return t <= 1.0 ? 0 : (t >= 24.0 ? 23 : static_cast<int>(t + 0.5) - 1);
}

class ScoringByTavikShort : public ScoringFunctionByTavik {
public:
    ScoringByTavikShort();
    using ScoringFunction::evaluate;

    // Reads CA13, CA14, CA14h, CA14s, CA15, CA15h and CA15s from "./config/";
    // the argument is not read. Always 1.
    int Init(std::string dat_file1) override;
    // Sets energy3, energy4 and energy5; returns energy3. start is not read.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;

    double getEnergy3() const { return energy3; }
    double getEnergy4() const { return energy4; }
    double getEnergy5() const { return energy5; }

    bool ReadE13Comm(const std::string& path);
    bool ReadE14Comm(const std::string& path);
    bool ReadE14hComm(const std::string& path);
    bool ReadE14sComm(const std::string& path);

    // Bin 0 below 6.03 Å, bin 1 from 6.03 Å.
    double E13(int a, int b, double d) const;
    // Signed distance s: bin 0 up to −11 Å, bin k for s + 12 in [k + 0.5,
    // k + 1.5), bin 23 from +12 Å. A type outside 0..19 or a non-finite s gives 0.
    double E14(int a, int b, double s) const { return lookup14(*mE14, a, b, s); }
    double E14h(int a, int b, double s) const { return lookup14(*mE14h, a, b, s); }
    double E14s(int a, int b, double s) const { return lookup14(*mE14s, a, b, s); }
    // The table residues i..i+3 select ("HHHH" helix, "SEEE" strand, else
    // general) at the distance d signed by the handedness h.
    double CalculateE14(int a, int b, double d, int h, const std::string& ss, int i) const;

    double energy3 = 0.0;
    double energy4 = 0.0;
    double energy5 = 0.0;

private:
    static double lookup14(const TavikE14Table& t, int a, int b, double s);
    // The "ERROR::" line for two residues whose Cα atoms coincide.
    static void reportCoincidence(const std::vector<RESIDUE>& structure, int k, int i);

    std::shared_ptr<const TavikE13Table> mE13;
    std::shared_ptr<const TavikE14Table> mE14, mE14h, mE14s;
    std::vector<TavikTrace::Vec> mCA;
};
