// The energy tables of the example, read by the program's table readers,
// hold bit for bit what a plain parse of the same files gives: every token
// read by a string stream and converted by strtod, each record put where
// the file format says. The readers take a faster road (values parsed in
// place, files laid out as the table taken whole), which must change no value.
#include "common/ResidueCodes.h"
#include "potentials/dope/DopeBackAtomCoding.h"
#include "potentials/dope/DopeBackTable.h"
#include "potentials/dope/DopePWTermTable.h"
#include "potentials/dope/DopeTable.h"

#include "ExampleTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using exampletest::examples;

// A record of a table file as plain text tokens: the key stays text in heads, because the tests
// read it differently (residue and atom names, or integers through atoi), while the numbers after
// it are already converted by strtod.
struct PlainRecord {
    std::vector<std::string> heads;
    std::vector<double> values;
};

// True only when strtod consumes the whole token: "1.5" ends at the terminator, while "CA" stops
// at its first letter. An empty token would pass too, but operator>> yields none.
bool isNumber(const std::string& token) {
    char* end = nullptr;
    std::strtod(token.c_str(), &end);
    return *end == '\0';
}

// Records of `heads` leading tokens and `values` numbers; with values 0, as
// many numbers as follow the first record's leading tokens.
std::vector<PlainRecord> plainRecords(const std::string& path, int heads, int& values) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    // Counts up to the next token that is not a number, which must be the next record's first key:
    // after four names, "0.1 0.2 0.3 ALA" gives 3. This works only where records start with a
    // name; for integer keys the caller must pass the width. The count goes back to the caller
    // through the reference.
    if (values == 0)
        while (heads + values < static_cast<int>(tokens.size()) && isNumber(tokens[heads + values])) ++values;
    std::vector<PlainRecord> records;
    const std::size_t width = heads + values;
    // Records are cut by token count alone, so line breaks play no part. Without the test on
    // values, a file with no numbers would be cut into records of keys only.
    for (std::size_t at = 0; values > 0 && at + width <= tokens.size(); at += width) {
        PlainRecord r;
        r.heads.assign(tokens.begin() + static_cast<std::ptrdiff_t>(at),
                       tokens.begin() + static_cast<std::ptrdiff_t>(at + heads));
        for (int b = 0; b < values; ++b) r.values.push_back(std::strtod(tokens[at + heads + b].c_str(), nullptr));
        records.push_back(r);
    }
    // The loop drops an incomplete last record, so the totals are compared here: at width 34, 70
    // tokens make two records and leave 2 over.
    EXPECT_EQ(records.size() * width, tokens.size()) << path << ": tokens left over";
    return records;
}

// Stricter than ==: 0.0 and -0.0 differ here, and a NaN matches one with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every row of the plain parse found by lookup (a key to the table's values,
// null when missing) with the same bits.
template <class Lookup>
void expectRowsBitForBit(const std::map<std::vector<int>, std::vector<double>>& rows, Lookup lookup) {
    // Differences are counted, so a bad table gives one failure instead of one per value. The
    // check runs one way, from the plain parse to the table; rows that only the table holds must
    // be caught by the caller's own count.
    int differing = 0, missing = 0;
    for (const auto& row : rows) {
        const double* got = lookup(row.first);
        if (!got) {
            ++missing;
            continue;
        }
        for (std::size_t b = 0; b < row.second.size(); ++b) differing += !sameBits(got[b], row.second[b]);
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(differing, 0);
}

const char* const kDopeTables[] = {
    "dope.par", "dope-CB.par", "dopeX-EECDis2.par", "dopeX-AllOtherCDgt4_CAB0.par", "dopeX-HHCDis4.par",
    "dope-PW-RAMA-0A_ncont.par", "dope-PW-RAMA-EE_cont.par", "dope-PW-RAMA-2A_ncont.par",
};

}  // namespace

TEST(ExampleTableRead, DopeTablesHoldThePlainParseBitForBit) {
    for (const char* name : kDopeTables) {
        const std::string path = examples() + "config/" + name;
        int bins = 0;
        const std::vector<PlainRecord> records = plainRecords(path, 4, bins);
        ASSERT_GT(bins, 0) << name;
        for (bool symmetric : {false, true}) {
            SCOPED_TRACE(std::string(name) + (symmetric ? " symmetric" : ""));
            // Opened anew for each pass, since the read before has used up its stream.
            std::ifstream in(path);
            std::ostringstream log;
            bool complete = false;
            const auto table = DopeTable::read(in, path, bins, symmetric, 37, log, &complete);
            EXPECT_TRUE(complete) << log.str();
            EXPECT_EQ(log.str(), "");

            // Codes and kinds in order of first appearance; the table dense.
            std::map<std::string, int> residues, atoms;
            std::map<std::pair<std::string, std::string>, int> kinds;
            for (const PlainRecord& r : records)
                for (int s = 0; s < 2; ++s) {
                    // emplace leaves a known name alone, and the size before insertion is the next
                    // free code: ALA, GLY, ALA gives ALA 0 and GLY 1.
                    residues.emplace(r.heads[2 * s], static_cast<int>(residues.size()));
                    atoms.emplace(r.heads[2 * s + 1], static_cast<int>(atoms.size()));
                    kinds.emplace(std::make_pair(r.heads[2 * s], r.heads[2 * s + 1]), static_cast<int>(kinds.size()));
                }
            const std::size_t K = kinds.size();
            // Pairs that the file lacks stay 0.0 and are compared as well. With K = 3 and 30 bins,
            // the values of kinds 1 and 2 start at (1 * 3 + 2) * 30 = 150.
            std::vector<double> dense(K * K * bins, 0.0);
            for (const PlainRecord& r : records) {
                const int k1 = kinds.at({r.heads[0], r.heads[1]}), k2 = kinds.at({r.heads[2], r.heads[3]});
                std::copy(r.values.begin(), r.values.end(), dense.begin() + (k1 * K + k2) * bins);
                // Only a record whose first residue has the lower code is mirrored; pairs within
                // one residue type are not. Writes follow file order, so a later record replaces
                // an earlier one, mirrored or not.
                if (symmetric && residues.at(r.heads[0]) < residues.at(r.heads[2]))
                    std::copy(r.values.begin(), r.values.end(), dense.begin() + (k2 * K + k1) * bins);
            }
            for (const auto& e : residues) EXPECT_EQ(table->residueCode(e.first), e.second);
            for (const auto& e : atoms) EXPECT_EQ(table->atomCode(e.first), e.second);
            int differing = 0;
            for (const auto& e1 : kinds) {
                // The kind numbers index the expected array below, so a mismatch has to stop the
                // test before any values are compared.
                ASSERT_EQ(table->kind(e1.first.first, e1.first.second), e1.second);
                for (const auto& e2 : kinds) {
                    const double* got = table->energies(e1.second, e2.second);
                    const double* want = &dense[(e1.second * K + e2.second) * bins];
                    for (int b = 0; b < bins; ++b) differing += !sameBits(got[b], want[b]);
                }
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(ExampleTableRead, PairwiseTermTablesHoldThePlainParseBitForBit) {
    for (const char* name : {"dope-PW-EE_cont.tab", "dope-PW-0A_ncont.tab", "dope-PW-2A_ncont.tab"}) {
        SCOPED_TRACE(name);
        const std::string path = examples() + "config/" + name;
        std::ifstream probe(path);
        std::string first;
        std::getline(probe, first);
        std::istringstream fields(first);
        int count = 0;
        for (std::string t; fields >> t;) ++count;
        // The keys are integers here, so counting numeric tokens could not find where a record
        // ends. The first line gives the width instead: 34 tokens are 4 keys and 30 values.
        const int bins = count - 4;
        ASSERT_GT(bins, 0);
        int values = bins;
        std::map<std::vector<int>, std::vector<double>> rows;
        for (const PlainRecord& r : plainRecords(path, 4, values)) {
            std::vector<int> key;
            for (int i = 0; i < 4; ++i) key.push_back(std::atoi(r.heads[i].c_str()));
            rows[key] = r.values;
        }
        std::ifstream in(path);
        std::ostringstream log;
        const auto table = DopePWTermTable::read(in, path, bins, log);
        EXPECT_EQ(log.str(), "");
        EXPECT_EQ(table->rowCount(), static_cast<int>(rows.size()));
        // The file's second and third keys change places in the lookup: a line starting 3 1 7 2 is
        // asked for as row(3, 7, 1, 2).
        expectRowsBitForBit(rows, [&](const std::vector<int>& k) { return table->row(k[0], k[2], k[1], k[3]); });
    }
}

TEST(ExampleTableRead, BasinClassTableHoldsThePlainParseBitForBit) {
    const char* const files[4] = {"dope-CB-back-sheet-sheet.par", "dope-CB-back-sheet-helix.par",
                                  "dope-CB-back-helix-helix.par", "dope-CB-back-other.par"};
    const int bins = 30;
    const DopeBackAtomCoding coding;
    std::ostringstream log;
    // One reader takes in all four files, each under its group number, and the table is taken from
    // it after the last.
    DopeBackTable::Reader reader(bins, coding, log);
    // The class of a basin pair in each group's file; the "other" file's
    // pair 3-4 goes to class 8 with its helix residue first.
    const std::map<std::pair<int, int>, int> classes[4] = {
        {{{1, 1}, 0}, {{1, 2}, 1}, {{2, 2}, 2}},
        {{{1, 4}, 3}, {{2, 4}, 4}},
        {{{4, 4}, 5}},
        {{{1, 3}, 6}, {{2, 3}, 7}, {{3, 3}, 9}, {{3, 4}, 8}},
    };
    // Expected cells: class, the two (residue code, atom code) kinds, values.
    std::map<std::vector<int>, std::vector<double>> cells;
    for (int g = 0; g < 4; ++g) {
        const std::string path = examples() + "config/" + files[g];
        std::ifstream in(path);
        reader.read(in, path, g);
        int values = bins;
        for (const PlainRecord& r : plainRecords(path, 6, values)) {
            const int r1 = kDopeOrder.code(r.heads[0]), r2 = kDopeOrder.code(r.heads[3]);
            ASSERT_TRUE(r1 >= 0 && r2 >= 0) << r.heads[0] << " " << r.heads[3];
            const int a1 = coding.code(r1, r.heads[1]), a2 = coding.code(r2, r.heads[4]);
            const int b1 = std::atoi(r.heads[2].c_str()), b2 = std::atoi(r.heads[5].c_str());
            // Rows with an atom that has no code, or with basin -1, are left out of the expected
            // cells and so out of the count compared at the end.
            if (a1 < 0 || a2 < 0 || b1 == -1 || b2 == -1) continue;
            // The pair is looked up in the order the file gives it: in the first file basins 1 2
            // are class 1, while 2 1 would fail the test.
            const auto c = classes[g].find({b1, b2});
            ASSERT_NE(c, classes[g].end()) << files[g] << ": basins " << b1 << " " << b2;
            std::vector<int> key = {c->second, r1, a1, r2, a2};
            // Basins 3 and 4 arrive with the basin 4 residue second, so the two halves of the key
            // are exchanged to put it first.
            if (c->second == 8) key = {8, r2, a2, r1, a1};
            cells[key] = r.values;
        }
    }
    const auto table = reader.table();
    EXPECT_EQ(log.str(), "");
    // A repeated key overwrites its cell in the map, so this compares distinct cells, and shows up
    // extra ones that the lookup below cannot see.
    EXPECT_EQ(table->cellCount(), static_cast<int>(cells.size()));
    expectRowsBitForBit(cells, [&](const std::vector<int>& k) {
        return table->cell(k[0], table->kind(k[1], k[2]), table->kind(k[3], k[4]));
    });
}
