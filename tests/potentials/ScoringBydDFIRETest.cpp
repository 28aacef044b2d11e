/*
 * Scores short hand-placed peptides with the dDFIRE term and checks the energies against a second
 * molecule built from scratch on the same tables. Each test makes a vector of RESIDUE, passes it
 * to term.evaluate and, where the value is not known in advance, compares it with fresh, which
 * fills a new OsselMolecule and calls the term's own CalcEnergy. The fixture's term keeps its
 * molecule from one evaluation to the next, so the order of calls inside a test matters: later
 * ones check that nothing of an earlier conformation is left behind.
 */
#include "potentials/ScoringBydDFIRE.h"

#include "DfireTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

RESIDUE residue(const std::string& name, const std::vector<ATOM>& atoms) {
    RESIDUE r;
    r.name = name;
    // The atoms keep the order given; the reuse test relies on it when it erases serine's O by its
    // index.
    for (const ATOM& a : atoms) r.arrAtoms.push_back(a);
    return r;
}

// What the folding program hands a term: CA, CB (a nameless slot for
// glycine), N, C, O, and the amide H and side-chain centre the model drops.
std::vector<RESIDUE> conformation(double shift = 0) {
    // shift moves the z of serine's CA alone, so conformation(0.7) differs from conformation() in
    // one atom.
    return {
        residue("ALA", {makeAtom("CA", 1.4, 0.3, 0.2), makeAtom("CB", 1.9, -1.0, 0.9), makeAtom("N", 0, 0, 0),
                        makeAtom("C", 2.1, 1.5, -0.4), makeAtom("O", 1.6, 2.6, -0.2)}),
        residue("SER", {makeAtom("CA", 4.4, 1.8, -1.5 + shift), makeAtom("CB", 4.6, 0.1, -3.0),
                        makeAtom("N", 3.3, 1.2, -1.1), makeAtom("C", 5.6, 2.0, -1.9), makeAtom("O", 5.9, 3.1, -1.4),
                        makeAtom("HN", 3.2, 0.3, -0.7), makeAtom("SG", 5.3, -0.9, -3.6)}),
        residue("GLY", {makeAtom("CA", 7.6, 1.5, -2.2), ATOM(), makeAtom("N", 6.4, 1.1, -2.5),
                        makeAtom("C", 8.8, 0.7, -2.9), makeAtom("O", 8.9, -0.5, -2.7)}),
        residue("CYS", {makeAtom("CA", 11.2, 4.3, 3.3), makeAtom("CB", 11.5, 3.1, 4.4), makeAtom("N", 10.1, 4.0, 3.0),
                        makeAtom("C", 12.3, 5.3, 3.0), makeAtom("O", 12.9, 6.1, 2.2)}),
    };
}

class ScoringBydDFIRETest : public testing::Test {
protected:
    // The tables have to be set before the first evaluate. GoogleTest builds a new fixture for
    // each test, so no test sees a molecule filled by another.
    ScoringBydDFIRETest() { term.ddfire.setTables(std::make_shared<const dDFIRETables>(dfiretest::makeTables())); }

    // The molecule built afresh as the model's own road does: every residue
    // added with its number, its atoms given to the residue added last.
    double fresh(const std::vector<RESIDUE>& conf) {
        OsselMolecule m;
        for (std::size_t k = 0; k < conf.size(); ++k) {
            m.addRes(conf[k].name, ' ', 0, int(k) + 1);
            for (const ATOM& a : conf[k].arrAtoms) m.initAtom(a.name, a.x, a.y, a.z);
        }
        return term.ddfire.CalcEnergy(m, 0);
    }

    ScoringBydDFIRE term;
    std::string seq = "ASGC", ss = "CCHH";
};

TEST_F(ScoringBydDFIRETest, TheWholeConformationWhateverTheStart) {
    std::vector<RESIDUE> conf = conformation();
    const double whole = term.evaluate(seq, ss, conf, 0);
    EXPECT_DOUBLE_EQ(whole, fresh(conf));
    EXPECT_GT(whole, 0);
    std::string otherSeq = "GGGG", otherSs = "EEEE";
    // Start 5 lies past the four residues, and both strings contradict the conformation: neither
    // may enter the score, hence the exact comparison.
    EXPECT_EQ(term.evaluate(otherSeq, otherSs, conf, 5), whole);
    EXPECT_EQ(term.evaluate(conf, 2, 99), whole);
    EXPECT_EQ(term.evaluate(seq, ss, conf, 3), whole);
}

TEST_F(ScoringBydDFIRETest, AReusedMoleculeScoresLikeAFreshOne) {
    std::vector<RESIDUE> a = conformation(), moved = conformation(0.7);
    std::vector<RESIDUE> shorter(a.begin(), a.begin() + 2);
    const double ea = term.evaluate(a, 0, 0);
    const double em = term.evaluate(moved, 0, 0);
    // Were the two energies equal, a molecule stuck at the old coordinates would pass the next
    // check.
    EXPECT_NE(ea, em);
    EXPECT_DOUBLE_EQ(em, fresh(moved));
    EXPECT_DOUBLE_EQ(term.evaluate(shorter, 0, 0), fresh(shorter));
    EXPECT_EQ(term.evaluate(a, 0, 0), ea);
    // A conformation missing an atom it had before leaves that atom unplaced.
    std::vector<RESIDUE> fewer = conformation();
    fewer[1].arrAtoms.erase(fewer[1].arrAtoms.begin() + 4);  // SER O
    EXPECT_DOUBLE_EQ(term.evaluate(fewer, 0, 0), fresh(fewer));
    // Shows that serine's O does add to the energy; otherwise the check above could not tell an
    // unplaced atom from one left at its old position.
    EXPECT_NE(term.evaluate(fewer, 0, 0), ea);
}

TEST_F(ScoringBydDFIRETest, EmptyAndSingleResidueConformationsScoreZero) {
    const std::vector<RESIDUE> conf = conformation();
    // The single residue has five placed atoms, so a score of zero means that pairs within a
    // residue add nothing.
    std::vector<RESIDUE> none, one(conf.begin(), conf.begin() + 1);
    EXPECT_EQ(term.evaluate(seq, ss, none, 0), 0.0);
    EXPECT_EQ(term.evaluate(seq, ss, one, 0), 0.0);
}

TEST_F(ScoringBydDFIRETest, TwoAlphaCarbonsTenAngstromsApart) {
    // The offsets 0, 6 and 8 give sqrt(36 + 64) = 10, and with one atom in each residue there is a
    // single pair, so the score is one table entry.
    std::vector<RESIDUE> conf = {residue("GLY", {makeAtom("CA", 0, 0, 0)}), residue("ALA", {makeAtom("CA", 0, 6, 8)})};
    EXPECT_EQ(term.evaluate(seq, ss, conf, 0), term.ddfire.tables().distance(1, 1, 20));
}

TEST_F(ScoringBydDFIRETest, AnUnknownResidueLeavesItsNeighboursAlone) {
    std::vector<RESIDUE> conf = conformation();
    std::vector<RESIDUE> without = {conf[0], conf[2], conf[3]};
    // The nameless residue has serine's coordinates. If its atoms went to the alanine added before
    // it, the energy would differ from that of the chain without it.
    std::vector<RESIDUE> with = {conf[0], residue("", {makeAtom("CA", 4.4, 1.8, -1.5), makeAtom("N", 3.3, 1.2, -1.1),
                                                       makeAtom("O", 5.9, 3.1, -1.4)}),
                                 conf[2], conf[3]};
    testing::internal::CaptureStderr();
    const double e = term.evaluate(seq, ss, with, 0);
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, "Unrecognized residue name: \nERROR: fail to addres 2\n");
    EXPECT_DOUBLE_EQ(e, fresh(without));
    // The molecule is kept between evaluations: the residue is not reported again.
    testing::internal::CaptureStderr();
    EXPECT_EQ(term.evaluate(seq, ss, with, 0), e);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ScoringBydDFIRETest, TheSideChainCentreIsNeverACysteineSulfur) {
    std::vector<RESIDUE> conf = conformation();
    const double e = term.evaluate(seq, ss, conf, 0);
    conf[3].arrAtoms.push_back(makeAtom("SG", 9.0, 5.0, 3.0));
    EXPECT_EQ(term.evaluate(seq, ss, conf, 0), e);
}

}  // namespace
