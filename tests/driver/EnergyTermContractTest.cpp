// The contract every energy term keeps, run over each registry row that
// builds a term and over the main terms: the value is finite and repeatable,
// unchanged by a rigid motion, by Cα 0 sitting at the origin or by where a
// glycine's nameless slot lies; short chains, letters without a residue and
// a chain of another size in between change nothing. A term joins by having
// its row.
//
// Conformations are the Cα trace of 2drp1 (tests/data/structure/bbq)
// assembled with the shipped tables, and the terms read theirs from
// examples/config, as a run of the example does.
#include "driver/EnergyTerms.h"
#include "SyntheticProfile.h"
#include "potentials/dope/ScoringByDopePW_RAMA.h"
#include "scoring/ScoringFunction.h"
#include "structure/BackboneAssembler.h"
#include "structure/BackboneFixture.h"

#include "InExamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

struct ContractTerm {
    std::string name;
    std::function<std::unique_ptr<ScoringFunction>()> make;
};

std::vector<ContractTerm> contractTerms() {
    std::vector<ContractTerm> terms;
    const EnergyTermRegistry& r = defaultEnergyTermRegistry();
    for (const EnergyTermRow& row : r.rows)
        if (row.make)
            terms.push_back({row.key, [&row] {
                                 static std::vector<int> confidences(8192, 9);
                                 static std::vector<std::string> profile = syntheticProfileLines(200);
                                 EnergyTermInputs inputs;
                                 inputs.confidences = &confidences;
                                 inputs.profileLines = &profile;
                                 return row.make(inputs);
                             }});
    terms.push_back({"main_radius", r.defaultMainTerm});
    // No key creates the propeller-wash term; it keeps the contract all the
    // same (without its trace of ten lines a residue pair).
    terms.push_back({"propeller_wash", [] {
                         std::unique_ptr<ScoringByDopePW_RAMA> term(new ScoringByDopePW_RAMA());
                         term->setTrace(nullptr);
                         term->Init("./config/dope-PW-RAMA.cfg");
                         return std::unique_ptr<ScoringFunction>(term.release());
                     }});
    if (r.dopeMainTerm) terms.push_back({"main_DOPE", r.dopeMainTerm});
    return terms;
}

using examplefolder::inExamples;

class Conformations {
public:
    Conformations() {
        inExamples([this] {
            mAssembler.LoadBBQ("config/BBQ.dat");
            mAssembler.LoadRamaTypology("config/RamaTypology.par");
            mAssembler.ReadSideChainComm("config/sidechain.comm");
            return 0;
        });
        const auto chain = bbqtest::readFixture(bbqtest::fixture("2drp1.pdb"));
        mTrace = bbqtest::caTrace(chain);
        mSequence = bbqtest::sequenceOf(chain);
    }

    const std::string& sequence() const { return mSequence; }
    // The first n residues with seq as their letters.
    std::vector<RESIDUE> assemble(const std::string& seq) {
        std::vector<RESIDUE> out;
        testing::internal::CaptureStderr();
        mAssembler.GetConformation(seq, std::vector<BALL::Vector3>(mTrace.begin(), mTrace.begin() + seq.size()), out);
        testing::internal::GetCapturedStderr();
        return out;
    }

private:
    BackboneAssembler mAssembler;
    std::vector<BALL::Vector3> mTrace;
    std::string mSequence;
};

Conformations& conformations() {
    static Conformations c;
    return c;
}

// Every atom, nameless slots included, moved by p -> R p + t.
std::vector<RESIDUE> moved(std::vector<RESIDUE> prot, const double R[3][3], const double t[3]) {
    for (RESIDUE& r : prot)
        for (ATOM& a : r.arrAtoms) {
            const double p[3] = {a.x, a.y, a.z};
            a.x = R[0][0] * p[0] + R[0][1] * p[1] + R[0][2] * p[2] + t[0];
            a.y = R[1][0] * p[0] + R[1][1] * p[1] + R[1][2] * p[2] + t[1];
            a.z = R[2][0] * p[0] + R[2][1] * p[1] + R[2][2] * p[2] + t[2];
        }
    return prot;
}

class EnergyTermContract : public testing::TestWithParam<ContractTerm> {
protected:
    std::unique_ptr<ScoringFunction> make() const {
        return inExamples([this] { return GetParam().make(); });
    }
    static double value(ScoringFunction& term, std::vector<RESIDUE>& prot) {
        std::string seq, ss(prot.size(), 'C');
        for (const RESIDUE& r : prot) seq += r.name.empty() ? 'X' : oneLetter(r.name);
        return term.evaluate(seq, ss, prot, 0);
    }
    static char oneLetter(const std::string& name) {
        static const std::string names = "ALA CYS ASP GLU PHE GLY HIS ILE LYS LEU MET ASN PRO GLN ARG SER THR VAL TRP TYR";
        static const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
        const std::size_t at = names.find(name);
        return at == std::string::npos ? 'X' : letters[at / 4];
    }
    // Agreement to the precision of a term that measures in single precision.
    static void expectSame(double a, double b, const std::string& what) {
        EXPECT_NEAR(a, b, 1e-5 * std::max(1.0, std::fabs(b))) << what;
    }
};

TEST_P(EnergyTermContract, FiniteRepeatableAndRigid) {
    std::unique_ptr<ScoringFunction> term = make();
    std::vector<RESIDUE> prot = conformations().assemble(conformations().sequence());
    const double e = value(*term, prot);
    ASSERT_TRUE(std::isfinite(e));
    EXPECT_EQ(value(*term, prot), e);

    // A rotation by 40 degrees about (1, 2, 2) / 3 with a translation.
    const double c = std::cos(0.7), s = std::sin(0.7), u[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[i][j] = (i == j ? c : 0.0) + (1 - c) * u[i] * u[j];
    R[0][1] -= s * u[2];
    R[0][2] += s * u[1];
    R[1][0] += s * u[2];
    R[1][2] -= s * u[0];
    R[2][0] -= s * u[1];
    R[2][1] += s * u[0];
    const double t[3] = {17.5, -42.0, 8.25};
    std::vector<RESIDUE> rigid = moved(prot, R, t);
    expectSame(value(*term, rigid), e, "rotated and translated");

    // Cα 0 at the origin is an atom like any other.
    const double I[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const ATOM& ca = *prot[0].findAtom("CA");
    const double toOrigin[3] = {-ca.x, -ca.y, -ca.z};
    std::vector<RESIDUE> atOrigin = moved(prot, I, toOrigin);
    ASSERT_EQ(atOrigin[0].findAtom("CA")->x, 0.0);
    expectSame(value(*term, atOrigin), e, "Cα 0 at the origin");
}

TEST_P(EnergyTermContract, GlycineSlotIsNoAtom) {
    std::unique_ptr<ScoringFunction> term = make();
    std::vector<RESIDUE> prot = conformations().assemble(conformations().sequence());
    const double e = value(*term, prot);
    int glycines = 0;
    for (RESIDUE& r : prot) {
        if (r.name != "GLY") continue;
        ++glycines;
        for (ATOM& a : r.arrAtoms)
            if (a.name.empty()) {
                a.x = 3.0e3;
                a.y = -40.0;
                a.z = 0.5;
            }
    }
    ASSERT_GT(glycines, 0);
    EXPECT_EQ(value(*term, prot), e);
}

TEST_P(EnergyTermContract, ShortChainsLettersWithoutResiduesAndChangingSizes) {
    std::unique_ptr<ScoringFunction> term = make();
    const std::string full = conformations().sequence();
    for (std::size_t n : {1, 2, 3}) {
        std::vector<RESIDUE> prot = conformations().assemble(full.substr(0, n));
        EXPECT_TRUE(std::isfinite(value(*term, prot))) << n << " residues";
    }
    std::string letters = full;
    const char odd[] = "BJOUX";
    for (int k = 0; k < 5; ++k) letters[3 + 5 * k] = odd[k];
    std::vector<RESIDUE> withOdd = conformations().assemble(letters);
    const double odd1 = value(*term, withOdd);
    EXPECT_TRUE(std::isfinite(odd1));
    EXPECT_EQ(value(*term, withOdd), odd1);

    // A value does not depend on the size of the chain evaluated before it.
    std::vector<RESIDUE> small = conformations().assemble(full.substr(0, 12));
    std::vector<RESIDUE> big = conformations().assemble(full);
    std::unique_ptr<ScoringFunction> fresh = make();
    const double smallFresh = value(*fresh, small);
    const double bigFirst = value(*term, big);
    EXPECT_EQ(value(*term, small), smallFresh);
    EXPECT_EQ(value(*term, big), bigFirst);
}

std::string caseName(const testing::TestParamInfo<ContractTerm>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Terms, EnergyTermContract, testing::ValuesIn(contractTerms()), caseName);

}  // namespace
