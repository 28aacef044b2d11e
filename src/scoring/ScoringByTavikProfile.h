// ScoringByTavikProfile: per residue, the number of side-chain contacts in
// each orientation class, scored by a contact-profile table of residue type
// and counts. ScoringByTavikCOCN runs the same counting and returns the
// contact-number statistic |contacts − 1.9 × length| instead.
#pragma once

#include "scoring/ScoringFunctionByTavik.h"
#include "scoring/TavikTrace.h"

#include <vector>

class ScoringByTavikProfile : public ScoringFunctionByTavik {
public:
    ScoringByTavikProfile();
    using ScoringFunction::evaluate;

    // Contact file into R0 (and e), then the contact-profile file into V. Always 1.
    int Init(std::string dat_file1, std::string dat_file2) override;
    // Announces itself on standard error and takes the file's table; always true.
    bool Read_contact_profile_comm(const std::string& fname);
    // The profile energy; also sets mCN unless the trace is degenerate (then
    // 0, mCN unchanged). Writes "energy = E" to standard error. start and ss
    // are not read.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;

    const TavikProfileTable& profile() const { return *mProfile; }
    // Residue i's contacts in orientation class cls (0, 1 or 2) as the last
    // evaluation that counted them found them; 0 for the chain ends.
    int contactCount(int i, int cls) const;

    // Not read by the evaluation, which uses its own minimum separation of six.
    int m_nMinChainDistance = 5;
    double mCN = 0.0;

protected:
    double profileEnergy(const std::string& sequence, std::vector<RESIDUE>& structure);

private:
    std::shared_ptr<const TavikProfileTable> mProfile;
    TavikTrace mTrace;
    std::vector<int> mTypes, mNa, mNm, mNp;
};

class ScoringByTavikCOCN : public ScoringByTavikProfile {
public:
    ScoringByTavikCOCN() { m_nMinChainDistance = 4; }
    using ScoringFunction::evaluate;

    // Runs the profile evaluation and returns mCN: the statistic of the last
    // completed evaluation when this one stops on a degenerate trace.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;
    double getContactNumber() const { return mCN; }
};
