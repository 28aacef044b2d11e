#include "potentials/dope/ResolvedAtoms.h"

#include "DopeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

namespace {

using dopetest::residue;

// Every atom of ALA and GLY has a kind, so every pair within the cutoff is
// handed to the caller.
std::shared_ptr<DopeTable> alaGlyTable() {
    std::string text;
    for (const char* r1 : {"ALA", "GLY"})
        for (const char* a1 : {"N", "CA", "C", "O", "CB"})
            for (const char* r2 : {"ALA", "GLY"})
                for (const char* a2 : {"N", "CA", "C", "O", "CB"}) text += dopetest::flat(r1, a1, r2, a2, 1.0);
    std::istringstream in(text);
    std::ostringstream log;
    return DopeTable::read(in, "ala-gly", 30, false, 37, log);
}

// The pairs forPairsWithin hands over, as (first atom, second atom, distance).
typedef std::vector<std::tuple<int, int, double>> Pairs;

Pairs handed(const ResolvedAtoms& atoms, int i, int j, double reach, double cutoff) {
    Pairs out;
    atoms.forPairsWithin(i, j, reach, cutoff, [&](const ResolvedAtoms::Atom& a, const ResolvedAtoms::Atom& b, double d) {
        out.emplace_back(static_cast<int>(&a - atoms.begin(0)), static_cast<int>(&b - atoms.begin(0)), d);
    });
    return out;
}

// The rule itself, pair by pair over every atom pair: stop at the first pair
// beyond reach, hand over those with both kinds within the cutoff.
Pairs everyPair(const ResolvedAtoms& atoms, int i, int j, double reach, double cutoff) {
    Pairs out;
    for (const ResolvedAtoms::Atom* a = atoms.begin(i); a != atoms.end(i); ++a)
        for (const ResolvedAtoms::Atom* b = atoms.begin(j); b != atoms.end(j); ++b) {
            const double d = std::sqrt(ResolvedAtoms::squaredDistance(*a, *b));
            if (d > reach) return out;
            if (a->kind >= 0 && b->kind >= 0 && d <= cutoff)
                out.emplace_back(static_cast<int>(a - atoms.begin(0)), static_cast<int>(b - atoms.begin(0)), d);
        }
    return out;
}

RESIDUE alanineAt(int seq, double x, double y, double z) {
    return residue("ALA", seq,
                   {{"CA", x, y, z},
                    {"N", x - 1.2, y + 0.8, z},
                    {"HN", x - 1.9, y + 0.2, z - 0.3},  // no kind in the table
                    {"C", x + 1.3, y + 0.6, z + 0.2},
                    {"O", x + 1.9, y + 1.5, z - 0.4},
                    {"CB", x + 0.1, y - 1.1, z + 1.1}});
}

TEST(ResolvedAtoms, ResiduePairsHandOverWhatEveryAtomPairGives) {
    // Random chains of alanines and glycines spread over 60 Å: near, cut-off
    // and far residue pairs alike (atoms all within the cutoff, some, none;
    // pairs beyond reach or not), atoms without a kind among them.
    const auto table = alaGlyTable();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> place(0.0, 60.0), offset(-2.0, 2.0);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<RESIDUE> chain;
        for (int k = 0; k < 40; ++k) {
            if (k % 5 == 0) {
                chain.push_back(residue("GLY", k, {{"CA", place(rng), place(rng), place(rng)}, {"", 0, 0, 0}}));
                continue;
            }
            RESIDUE r = alanineAt(k, place(rng), place(rng), place(rng));
            for (ATOM& a : r.arrAtoms) a.x += offset(rng);
            chain.push_back(r);
        }
        chain.push_back(residue("XXX", 40, {}));  // no atoms
        ResolvedAtoms atoms;
        atoms.resolve(chain, *table, [](const std::string&) { return true; });
        for (int i = 0; i < atoms.residueCount(); ++i)
            for (int j = i + 1; j < atoms.residueCount(); ++j)
                ASSERT_EQ(handed(atoms, i, j, 25.0, 15.0), everyPair(atoms, i, j, 25.0, 15.0)) << i << " " << j;
    }
}

// How close the walk's decisions come to turning, pair by pair over every
// atom pair walked (up to the first beyond reach, which decides too): each
// distance against reach; for atoms with kinds, against the cutoff and,
// within it, against the first bin's edge and 0. At most limit; limit when
// no pair with kinds comes within cutoff + limit, as nothing can be handed
// over then whatever the walk decides.
double truthMargin(const ResolvedAtoms& atoms, int i, int j, double reach, double cutoff, double limit) {
    bool near = false;
    for (const ResolvedAtoms::Atom* a = atoms.begin(i); a != atoms.end(i); ++a)
        for (const ResolvedAtoms::Atom* b = atoms.begin(j); b != atoms.end(j); ++b)
            near = near || (a->kind >= 0 && b->kind >= 0 &&
                            std::sqrt(ResolvedAtoms::squaredDistance(*a, *b)) < cutoff + limit);
    if (!near) return limit;
    double m = limit;
    for (const ResolvedAtoms::Atom* a = atoms.begin(i); a != atoms.end(i); ++a)
        for (const ResolvedAtoms::Atom* b = atoms.begin(j); b != atoms.end(j); ++b) {
            const double d = std::sqrt(ResolvedAtoms::squaredDistance(*a, *b));
            m = std::min(m, std::fabs(d - reach));
            if (d > reach) return m;
            if (a->kind < 0 || b->kind < 0) continue;
            m = std::min(m, std::fabs(d - cutoff));
            if (d < cutoff) m = std::min({m, std::fabs(d - DopeTable::kFirstBinEdge), d});
        }
    return m;
}

TEST(ResolvedAtoms, AWatchedWalkKnowsHowFarItsDecisionsAreFromTurning) {
    // Residues packed closely enough that atom pairs fall near the cutoff,
    // reach and the first bin's edge. The watched walk hands over the same
    // pairs, and its margin never claims more room than there is (it may
    // claim less where the residues' spheres settle a question), but is
    // mostly exact.
    const auto table = alaGlyTable();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> place(0.0, 24.0), offset(-1.5, 1.5);
    const double limit = 0.4;
    int exact = 0, total = 0;
    for (int trial = 0; trial < 10; ++trial) {
        std::vector<RESIDUE> chain;
        for (int k = 0; k < 40; ++k) {
            RESIDUE r = k % 7 == 0 ? residue("GLY", k, {{"CA", place(rng), place(rng), place(rng)}})
                                   : alanineAt(k, place(rng), place(rng), place(rng));
            for (ATOM& a : r.arrAtoms) a.x += offset(rng);
            chain.push_back(r);
        }
        ResolvedAtoms atoms;
        atoms.resolve(chain, *table, [](const std::string&) { return true; });
        for (int i = 0; i < atoms.residueCount(); ++i)
            for (int j = i + 1; j < atoms.residueCount(); ++j)
                for (const double reach : {25.0, 9.0}) {
                    Pairs watched;
                    double margin = limit;
                    atoms.forPairsWithin(
                        i, j, reach, 8.0,
                        [&](const ResolvedAtoms::Atom& a, const ResolvedAtoms::Atom& b, double d) {
                            watched.emplace_back(static_cast<int>(&a - atoms.begin(0)),
                                                 static_cast<int>(&b - atoms.begin(0)), d);
                        },
                        &margin);
                    ASSERT_EQ(watched, handed(atoms, i, j, reach, 8.0)) << i << " " << j;
                    const double truth = truthMargin(atoms, i, j, reach, 8.0, limit);
                    ASSERT_LE(margin, truth + 1e-12) << i << " " << j << " reach " << reach;
                    ++total;
                    if (margin >= truth - 1e-12) ++exact;
                }
    }
    EXPECT_GT(exact, total * 8 / 10) << exact << " of " << total;
}

TEST(ResolvedAtoms, AtomsAtTheCutoffAndCoordinatesThatAreNotNumbers) {
    const auto table = alaGlyTable();
    struct Case {
        const char* what;
        double x;             // CA of the second residue; both lie on the x axis
        std::size_t pairs;    // pairs handed over
    };
    const Case cases[] = {
        {"CA pair just inside the cutoff", 15.0 - 1e-9, 1},
        {"CA pair just outside", 15.0 + 1e-7, 0},
        {"far apart", 40.0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<RESIDUE> chain = {residue("GLY", 0, {{"CA", 0, 0, 0}}),
                                            residue("GLY", 1, {{"CA", c.x, 0, 0}})};
        ResolvedAtoms atoms;
        atoms.resolve(chain, *table, [](const std::string&) { return true; });
        EXPECT_EQ(handed(atoms, 0, 1, 25.0, 15.0).size(), c.pairs) << c.what;
    }
    // An atom that is not a number is handed over as before, whatever the
    // other atoms' distances.
    const std::vector<RESIDUE> chain = {residue("GLY", 0, {{"CA", 0, 0, 0}, {"CB", NAN, 0, 0}}),
                                        residue("GLY", 1, {{"CA", 40, 0, 0}})};
    ResolvedAtoms atoms;
    atoms.resolve(chain, *table, [](const std::string&) { return true; });
    const Pairs pairs = handed(atoms, 0, 1, 50.0, 15.0);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_TRUE(std::isnan(std::get<2>(pairs[0])));
}

bool notOxygen(const std::string& name) { return name != "O"; }
bool everyAtom(const std::string&) { return true; }

TEST(ResolvedAtoms, KindsFollowTheNamesOfEachResolution) {
    // What one resolution remembers of a residue and atom name never carries
    // over to another name, table or choice of atoms: every resolved atom has
    // the kind its table gives for its names, in stored order.
    const auto alaGly = alaGlyTable();
    std::istringstream in(dopetest::flat("SER", "CA", "ALA", "CB", 1.0) + dopetest::flat("ALA", "CB", "SER", "CA", 1.0));
    std::ostringstream log;
    const auto serAla = DopeTable::read(in, "ser-ala", 30, false, 37, log);
    auto chainOf = [](const std::vector<const char*>& names) {
        std::vector<RESIDUE> chain;
        for (const char* name : names)
            chain.push_back(residue(name, static_cast<int>(chain.size()),
                                    {{"N", 0, 0, 0}, {"CA", 1, 0, 0}, {"", 2, 0, 0}, {"CB", 3, 0, 0},
                                     {"O", 4, 0, 0}, {"OXTLONG", 5, 0, 0}, {"C", 6, 0, 0}}));
        return chain;
    };
    struct Step {
        std::vector<const char*> residues;
        const DopeTable* table;
        bool (*take)(const std::string&);
    };
    const Step steps[] = {
        {{"ALA", "GLY", "SER"}, alaGly.get(), everyAtom},  {{"GLY", "SER", "ALA"}, alaGly.get(), everyAtom},
        {{"GLY", "SER", "ALA"}, alaGly.get(), notOxygen},  {{"GLY", "SER", "ALA"}, serAla.get(), notOxygen},
        {{"SER", "ALA", "ALAX"}, serAla.get(), everyAtom}, {{"SER", "", "ALA"}, alaGly.get(), everyAtom},
    };
    ResolvedAtoms atoms;
    for (const Step& step : steps) {
        const std::vector<RESIDUE> chain = chainOf(step.residues);
        atoms.resolve(chain, *step.table, step.take);
        ASSERT_EQ(atoms.residueCount(), static_cast<int>(chain.size()));
        for (int r = 0; r < atoms.residueCount(); ++r) {
            const ResolvedAtoms::Atom* a = atoms.begin(r);
            for (const ATOM& atom : chain[r].arrAtoms) {
                if (!atom.present() || !step.take(atom.name)) continue;
                ASSERT_NE(a, atoms.end(r));
                EXPECT_EQ(a->x, atom.x);
                EXPECT_EQ(a->kind, step.table->kind(chain[r].name, atom.name)) << chain[r].name << " " << atom.name;
                EXPECT_EQ(a->isCB, atom.name == "CB");
                ++a;
            }
            EXPECT_EQ(a, atoms.end(r));
        }
    }
}

}  // namespace
