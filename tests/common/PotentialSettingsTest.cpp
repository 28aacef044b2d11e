// The settings reader of the potentials: every reader variant on one table
// of lines, the echo, and a file that cannot be opened.
#include "common/PotentialSettings.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>

namespace {

struct Fields {
    double cutoff = 15.0;
    bool bonded = false;
    std::string file;
    double penalty = 0.5;
    int minChain = 1;

    SettingsKeys keys() {
        SettingsKeys k;
        k.real("Distance cutoff", cutoff)
            .flag("Add bonded atoms", bonded)
            .text("Parameter file", file)
            .real("PENALTY COEFFICIENT", penalty)
            .integer("Minimum chain distance", minChain);
        return k;
    }
};

struct Dialect {
    const char* name;
    const SettingsDialect* dialect;
};
const Dialect kDialects[] = {{"echoed", &kEchoedSettings},
                             {"quiet", &kQuietSettings},
                             {"raw line", &kRawLineSettings},
                             {"unstripped", &kUnstrippedSettings}};

TEST(PotentialSettings, ReaderVariants) {
    struct Case {
        const char* text;
        const char* only;  // one dialect's name, or null for all four
        double cutoff;
        bool bonded;
        const char* file;
        double penalty;
        int minChain;
    };
    const Case cases[] = {
        {"Distance cutoff = 12.5\n", nullptr, 0, false, "", 0.5, 1},  // cutoff filled below per dialect
        {"distance cutoff = 12.5\n", nullptr, 15.0, false, "", 0.5, 1},
        {"Distance cutoff=12.5", nullptr, 12.5, false, "", 0.5, 1},  // last line without a line feed
        {"Distance cutoff\t= 12.5\n", nullptr, 15.0, false, "", 0.5, 1},
        {"Add bonded atoms=yes\n", nullptr, 15.0, true, "", 0.5, 1},
        {"Add bonded atoms=Yes\n", nullptr, 15.0, false, "", 0.5, 1},
        // CR LF line ends read like LF ones.
        {"Add bonded atoms=yes\r\nDistance cutoff=9\r\n", nullptr, 9.0, true, "", 0.5, 1},
        {"Parameter file=a=b\n", nullptr, 15.0, false, "a", 0.5, 1},
        {"PENALTY COEFFICIENT=\n", nullptr, 15.0, false, "", 0.5, 1},
        {"=PENALTY COEFFICIENT==2\n", nullptr, 15.0, false, "", 2.0, 1},
        {"Minimum chain distance=30abc\n", nullptr, 15.0, false, "", 0.5, 30},
        {"Minimum chain distance=abc\n", nullptr, 15.0, false, "", 0.5, 0},
        {"Minimum chain distance=99999999999\n", nullptr, 15.0, false, "", 0.5, 2147483647},
        {"Distance cutoff=3\nDistance cutoff=4\n", nullptr, 4.0, false, "", 0.5, 1},
        {"", nullptr, 15.0, false, "", 0.5, 1},
        {"# Distance cutoff=3\n\n   \n", nullptr, 15.0, false, "", 0.5, 1},
        {"  # Distance cutoff=3\n", nullptr, 15.0, false, "", 0.5, 1},
        {"no equals sign\n=\n==\n", nullptr, 15.0, false, "", 0.5, 1},
        // Blanks around "=": stripped by all but the unstripped readers, whose
        // numbers still read after leading blanks while texts and flags keep them.
        {"Add bonded atoms = yes\nParameter file = f.par \n", "echoed", 15.0, true, "f.par", 0.5, 1},
        {"Add bonded atoms = yes\nParameter file = f.par \n", "raw line", 15.0, true, "f.par", 0.5, 1},
        {"Add bonded atoms= yes\nParameter file= f.par\nMinimum chain distance= 7\n", "unstripped", 15.0, false,
         " f.par", 0.5, 7},
        {"Minimum chain distance = 7\n", "unstripped", 15.0, false, "", 0.5, 1},
    };
    for (const Case& c : cases)
        for (const Dialect& d : kDialects) {
            if (c.only && std::string(c.only) != d.name) continue;
            Fields f;
            std::istringstream in(c.text);
            std::ostringstream log;
            readPotentialSettings(in, f.keys(), *d.dialect, log);
            const std::string what = std::string(d.name) + ": " + c.text;
            double cutoff = c.cutoff;
            if (cutoff == 0) cutoff = d.dialect == &kUnstrippedSettings ? 15.0 : 12.5;
            EXPECT_EQ(f.cutoff, cutoff) << what;
            EXPECT_EQ(f.bonded, c.bonded) << what;
            EXPECT_EQ(f.file, c.file) << what;
            EXPECT_EQ(f.penalty, c.penalty) << what;
            EXPECT_EQ(f.minChain, c.minChain) << what;
            if (d.dialect != &kEchoedSettings) {
                EXPECT_EQ(log.str(), "") << what;
            }
        }
}

// strtod reads "nan" and "inf": such a coefficient or cut-off would make
// every energy of the potential NaN or infinite, so it ends the run naming
// the file, line and key, in every dialect.
TEST(PotentialSettings, ARealThatIsNotFiniteIsFatal) {
    for (const char* value : {"nan", "inf", "-inf", "-nan", "infinity"})
        for (const Dialect& d : kDialects) {
            Fields f;
            std::istringstream in(std::string("# settings\nMinimum chain distance=3\nDistance cutoff=") + value + "\n");
            std::ostringstream log;
            try {
                readPotentialSettings(in, f.keys(), *d.dialect, log, "x.cfg");
                ADD_FAILURE() << d.name << " " << value << ": accepted";
            } catch (const FatalError& e) {
                EXPECT_EQ(e.what(), "x.cfg:3: Distance cutoff: \"" + std::string(value) + "\" is not a finite number");
                EXPECT_EQ(e.status(), 1);
            }
            EXPECT_EQ(f.minChain, 3) << d.name;
        }
    // Integers cannot hold either: strtol reads no digits and gives 0.
    Fields f;
    std::istringstream in("Minimum chain distance=nan\n");
    std::ostringstream log;
    readPotentialSettings(in, f.keys(), kQuietSettings, log);
    EXPECT_EQ(f.minChain, 0);
}

TEST(PotentialSettings, EchoOfEverySettingLine) {
    Fields f;
    std::istringstream in("# comment\n  Distance cutoff = 12.5  \nunknown key = 3\nno setting\n\n");
    std::ostringstream log;
    readPotentialSettings(in, f.keys(), kEchoedSettings, log);
    EXPECT_EQ(log.str(), "Distance cutoff=12.5\nunknown key=3\n");
}

// A file that opens but holds none of its keys (empty, comments) leaves
// every default as the missing file does, and, as the missing file, says
// nothing. One whose last line runs into its end (random bytes, a file cut
// inside a key or a value: "15.0" cut to "1") is not read at all, and one
// warning names it.
TEST(PotentialSettings, FileWithoutItsKeysReadsAsTheMissingOne) {
    std::string random(4096, '\0');
    unsigned x = 12345;
    for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    struct Text {
        std::string text;
        const char* unended;  // the end of the last line the warning quotes, or null: silent
    };
    const Text texts[] = {{"", nullptr},
                          {"# settings of nothing\n\n", nullptr},
                          {random, nullptr},
                          {"Distance cut", "Distance cut"},
                          {"PENALTY COEFFICIENT = 0.75\nDistance cutoff = 1", "Distance cutoff = 1"}};
    char pattern[] = "/tmp/tessarin-settings-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr) << "cannot make a folder in /tmp: " << std::strerror(errno);
    const std::string dir = made;
    const std::string path = dir + "/x.cfg";
    for (const Dialect& d : kDialects) {
        Fields missing;
        std::ostringstream missingLog;
        EXPECT_FALSE(readPotentialSettingsFile(dir + "/absent.cfg", missing.keys(), *d.dialect, missingLog));
        EXPECT_EQ(missingLog.str(), "");
        EXPECT_EQ(missing.cutoff, 15.0);
        EXPECT_EQ(missing.penalty, 0.5);
        for (const Text& t : texts) {
            std::ofstream(path, std::ios::binary) << t.text;
            Fields f;
            std::ostringstream log;
            const bool read = readPotentialSettingsFile(path, f.keys(), *d.dialect, log);
            const std::string what = std::string(d.name) + ": " + t.text.substr(0, 20);
            EXPECT_EQ(f.cutoff, missing.cutoff) << what;
            EXPECT_EQ(f.bonded, missing.bonded) << what;
            EXPECT_EQ(f.file, missing.file) << what;
            EXPECT_EQ(f.penalty, missing.penalty) << what;
            EXPECT_EQ(f.minChain, missing.minChain) << what;
            const bool unended = t.unended || (t.text == random && random.back() != '\n');
            EXPECT_EQ(read, !unended) << what;
            if (t.unended) {
                EXPECT_EQ(log.str(), path + ": warning: no line end after the last line \"" + t.unended +
                                         "\": the file may be cut short; its settings are not read\n")
                    << what;
            } else if (unended) {
                EXPECT_EQ(log.str().rfind(path + ": warning: no line end after the last line \"", 0), 0u) << what;
            } else {
                EXPECT_EQ(log.str(), "") << what;
            }
        }
    }
    unlink(path.c_str());
    rmdir(dir.c_str());
}

}  // namespace
