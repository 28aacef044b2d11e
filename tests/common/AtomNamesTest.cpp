/*
 * Checks the two ways an atom name becomes a value: a code for a few exact names, and an integer
 * key for names of one to four characters.
 */
#include "common/AtomNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A padding space, a lower-case letter or an extra character is enough to give Other.
TEST(AtomNames, CodesOnlyTheExactNames) {
    const struct {
        const char* name;
        AtomName code;
    } cases[] = {
        {"N", AtomName::N},      {"CA", AtomName::CA},    {"C", AtomName::C},      {"O", AtomName::O},
        {"CB", AtomName::CB},    {"HN", AtomName::HN},    {"SG", AtomName::SG},    {"", AtomName::Other},
        {"CA ", AtomName::Other}, {" CA", AtomName::Other}, {"Ca", AtomName::Other}, {"CAB", AtomName::Other},
        {"NZ", AtomName::Other}, {"OG", AtomName::Other}, {"H", AtomName::Other},  {"CG", AtomName::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(atomName(c.name), c.code) << '"' << c.name << '"';
}

TEST(AtomNames, PackedNamesAreDistinctAndZeroOutsideTheirRange) {
    std::set<std::uint32_t> seen;
    // Letter order and leading or trailing spaces must each change the key.
    const char* names[] = {"A", "AA", "AAA", "AAAA", "B", "ALA", "ALA ", " ALA", "CA", "AC", "OXT", "HD21"};
    for (const char* name : names) {
        const std::uint32_t key = packedName(name);
        EXPECT_NE(key, 0u) << name;
        EXPECT_TRUE(seen.insert(key).second) << name;
    }
    EXPECT_EQ(packedName(""), 0u);
    EXPECT_EQ(packedName("ABCDE"), 0u);
    // The explicit length keeps the NUL inside the string; the bare literal would end at "A",
    // whose key is not 0.
    EXPECT_EQ(packedName(std::string("A\0B", 3)), 0u);
}

}  // namespace
