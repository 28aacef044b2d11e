#include "driver/newconfig.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

Config read(const std::string& text) {
    Config c;
    std::istringstream in(text);
    c.readConfiguration(in);
    return c;
}

TEST(Config, LineForms) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;  // null: the line stores nothing
    };
    const Case cases[] = {
        {"key = value", "key", "value"},
        {"key=value", "key", "value"},
        {"key value", "key", "value"},
        {"  key\t=\tvalue  ", "key", "value"},
        {"key = value\r", "key", "value"},
        {"# key = value", "key", nullptr},
        {"   # key value", "key", nullptr},
        {"[key value]", "key", nullptr},
        {"<key value>", "key", nullptr},
        {"key = two words", "key", nullptr},
        {"key = value # note", "key", nullptr},
        {"key = value#note", "key", "value#note"},
        {"key", "key", nullptr},
        {"   ", "", nullptr},
    };
    for (const Case& c : cases) {
        Config cfg = read(std::string(c.line) + "\n");
        std::string value = "untouched";
        const int found = cfg.getValue(c.key, &value);
        if (c.value) {
            EXPECT_EQ(found, 1) << c.line;
            EXPECT_EQ(value, c.value) << c.line;
        } else {
            EXPECT_EQ(found, 0) << c.line;
            EXPECT_EQ(value, "untouched") << c.line;
        }
    }
}

// A line that is not a key and one value stores nothing, as ever, but says
// so: an empty value used to switch a term off without a word.
TEST(Config, LinesThatAreNotAKeyAndAValueWarn) {
    Config c(std::string("run.conf"));
    std::istringstream in("a = 1\n# note\nENERGY_WEIGHT_BMK =\n\nb = 2 # two\n = \nc = 3\n");
    std::ostringstream log;
    c.readConfiguration(in, log);
    EXPECT_EQ(log.str(),
              "run.conf:3: warning: \"ENERGY_WEIGHT_BMK\" has no value (a line holds a key and one value); the line "
              "is ignored\n"
              "run.conf:5: warning: \"b\" has 3 values (a line holds a key and one value); the line is ignored\n"
              "run.conf:6: warning: a line of separators only; it is ignored\n");
    EXPECT_EQ(c.entries(), (std::map<std::string, std::string>{{"a", "1"}, {"c", "3"}}));
}

TEST(Config, LaterValueWinsAndCrlfFilesReadAlike) {
    Config lf = read("a = 1\nb = 2\na = 3\n");
    Config crlf = read("a = 1\r\nb = 2\r\na = 3\r\n");
    for (const Config* c : {&lf, &crlf}) {
        int a = 0, b = 0;
        EXPECT_EQ(c->getValue("a", &a), 1);
        EXPECT_EQ(c->getValue("b", &b), 1);
        EXPECT_EQ(a, 3);
        EXPECT_EQ(b, 2);
    }
}

TEST(Config, TypedLookups) {
    Config c = read("i = 12x\nd = 2.5e1\nbad = abc\nt = true\ny = yes\nf = false\nn = no\nT = True\none = 1\n");
    int i = -1;
    double d = -1;
    EXPECT_EQ(c.getValue("i", &i), 1);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(c.getValue("d", &d), 1);
    EXPECT_EQ(d, 25.0);
    EXPECT_EQ(c.getValue("bad", &i), 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(c.getValue("bad", &d), 1);
    EXPECT_EQ(d, 0.0);

    int kept = 99;
    EXPECT_EQ(c.getValue("absent", &kept), 0);
    EXPECT_EQ(kept, 99);

    const std::pair<const char*, bool> flags[] = {{"t", true}, {"y", true}, {"f", false}, {"n", false}};
    for (const auto& [key, expected] : flags) {
        bool b = !expected;
        EXPECT_EQ(c.getValue(key, &b), 1) << key;
        EXPECT_EQ(b, expected) << key;
    }
    for (const char* key : {"T", "one"}) {
        bool b = false;
        EXPECT_EQ(c.getValue(key, &b), 1) << key;
        EXPECT_FALSE(b) << key;
        b = true;
        c.getValue(key, &b);
        EXPECT_TRUE(b) << key;
    }
}

TEST(Config, MissingOrUnnamedFileWarnsAndHoldsNothing) {
    testing::internal::CaptureStderr();
    Config unnamed;
    unnamed.configure();
    Config missing(std::string("/nonexistent/tessarin.conf"));
    missing.configure();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WARNING:the configuration file is empty!\n"), std::string::npos);
    EXPECT_NE(err.find("WARNING: cannot open the configuration file /nonexistent/tessarin.conf for read!\n"),
              std::string::npos);
    EXPECT_TRUE(missing.entries().empty());
    // The run ends on these (status 1) rather than fail later on a missing key.
    EXPECT_FALSE(unnamed.wasRead());
    EXPECT_FALSE(missing.wasRead());
}

// A folder or a device is a configuration file that cannot be opened, and
// the warning says which it is (a folder read as an empty file gave "no
// value for crfModelDir ...").
TEST(Config, AFolderOrADeviceWarnsWhatItIs) {
    const std::pair<std::string, std::string> cases[] = {{testing::TempDir(), "a directory"},
                                                         {"/dev/zero", "a special file"}};
    for (const auto& [path, kind] : cases) {
        testing::internal::CaptureStderr();
        Config c(path);
        c.configure();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "WARNING: cannot open the configuration file " + path + " for read!\n" + path + ": " + kind +
                           ", not a configuration file\n");
        EXPECT_FALSE(c.wasRead()) << path;
    }
}

TEST(Config, ReadsAFileOfLongLines) {
    const std::string path = testing::TempDir() + "long.conf";
    const std::string longValue(6000, 'v');
    {
        std::ofstream out(path);
        out << "long = " << longValue << "\nshort = s\n";
    }
    Config c(path);
    c.configure();
    std::string v;
    EXPECT_EQ(c.getValue("long", &v), 1);
    EXPECT_EQ(v, longValue);
    EXPECT_EQ(c.getValue("short", &v), 1);
    std::remove(path.c_str());
}

// A last line without a line end reads like any other: files are edited by
// hand, and "# end" or "libLen = 7" without a final line end are whole.
TEST(Config, ALastLineWithoutALineEndIsRead) {
    const std::string path = testing::TempDir() + "unended.conf";
    const struct {
        const char* text;
        const char* libLen;  // the value read, or null: absent
    } cases[] = {
        {"fragLen = 5\nlibLen = 7", "7"},
        {"libLen = 7\n# end", "7"},
        {"fragLen = 5\nlibLen = 70\n", "70"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        Config config(path);
        testing::internal::CaptureStderr();
        config.configure();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
        std::string value = "absent";
        EXPECT_EQ(config.getValue("libLen", &value), c.libLen ? 1 : 0) << c.text;
        EXPECT_EQ(value, c.libLen ? c.libLen : "absent") << c.text;
    }
    std::remove(path.c_str());
}

// A NUL byte would end the line handed on as a C string: "5.3<NUL>91" read
// 5.3. Anywhere in the file, even in a note, it refuses the file at its line.
TEST(Config, ANulByteRefusesTheFileAtItsLine) {
    static const char bmk[] = "a = 1\nENERGY_WEIGHT_BMK = 5.3\0" "91\n";
    static const char note[] = "a = 1\n# no\0te\nb = 2\n";
    static const char alone[] = "a = 1\n\0\n";
    const std::string lines[] = {std::string(bmk, sizeof bmk - 1), std::string(note, sizeof note - 1),
                                 std::string(alone, sizeof alone - 1)};
    for (const std::string& text : lines) {
        Config c(std::string("run.conf"));
        std::istringstream in(text);
        std::ostringstream log;
        try {
            c.readConfiguration(in, log);
            ADD_FAILURE() << "read";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), "run.conf:2: a NUL byte in the line; not a text file");
            EXPECT_EQ(e.status(), 1);
        }
    }
}

// A weight key that names no energy term is stored and unused as any other
// unknown key, but says so: a misspelt weight left its term off in silence.
// Other unknown keys stay silent.
TEST(Config, AWeightKeyNamingNoTermWarns) {
    Config c(std::string("run.conf"));
    const std::string longKey = "ENERGY_WEIGHT_" + std::string(100, 'X');
    std::istringstream in("ENERGY_WEIGHT_BMK = 5.391\nENERGY_WEIGHT_BMKK = 5.391\nfoo = 1\n"
                          "ENERGY_WEIGHT_dDFIRE = 2\nENERGY_WEIGHT_ddfire = 2\n" + longKey + " = 1\n");
    std::ostringstream log;
    c.readConfiguration(in, log);
    EXPECT_EQ(log.str(), "run.conf:2: warning: ENERGY_WEIGHT_BMKK names no energy term; it is not used\n"
                         "run.conf:5: warning: ENERGY_WEIGHT_ddfire names no energy term; it is not used\n"
                         "run.conf:6: warning: " + longKey.substr(0, 60) + "... names no energy term; it is not used\n");
    std::string value;
    EXPECT_EQ(c.getValue("ENERGY_WEIGHT_BMKK", &value), 1);
    EXPECT_EQ(value, "5.391");
}

}  // namespace
