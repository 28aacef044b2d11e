// Opening input files: only a regular file opens, and a line longer than the
// limit ends the run naming file and line before anything is read.
#include "common/InputFile.h"

#include "common/FatalError.h"
#include "common/TextInput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Folder {
    Folder() {
        char pattern[] = "/tmp/tessarin-input-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { EXPECT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name, std::ios::binary) << text;
        return path + "/" + name;
    }
    std::string path;
};

std::string contents(std::ifstream& in) {
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(InputFile, OnlyARegularFileOpens) {
    Folder f;
    const std::string file = f.write("t.par", "1 2\n3\n");
    ASSERT_EQ(mkdir((f.path + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((f.path + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(file.c_str(), (f.path + "/link").c_str()), 0);

    std::ifstream in = openInputFile(file);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(contents(in), "1 2\n3\n");
    std::ifstream linked = openInputFile(f.path + "/link");
    EXPECT_EQ(contents(linked), "1 2\n3\n");
    EXPECT_EQ(notARegularFile(file), "");
    EXPECT_EQ(notARegularFile(f.path + "/link"), "");

    struct Case {
        std::string path;
        const char* kind;
    };
    // A FIFO without a writer is refused at once, not waited on.
    const Case refused[] = {{f.path + "/missing", ""},
                            {f.path + "/sub", "a directory"},
                            {"/dev/zero", "a special file"},
                            {"/dev/null", "a special file"},
                            {f.path + "/fifo", "a special file"}};
    for (const Case& c : refused) {
        std::ifstream none = openInputFile(c.path);
        EXPECT_FALSE(none) << c.path;
        EXPECT_FALSE(none.is_open()) << c.path;
        EXPECT_EQ(notARegularFile(c.path), c.kind) << c.path;
    }
}

TEST(InputFile, ALineLongerThanTheLimitEndsTheRunNamingFileAndLine) {
    Folder f;
    struct Case {
        std::string text;
        int longLine;  // 0: the file opens
    };
    // Limit 10: line ends and carriage returns count as written; the
    // scanner's 64 kB reads must not split a line's count.
    const std::string ten(10, 'x');
    const Case cases[] = {
        {ten + "\n" + ten, 0},
        {"", 0},
        {"a\n\n" + ten + "x\n", 3},
        {ten + "\r\n", 1},
        {std::string(70000, '\n') + ten + "x", 70001},
        {std::string(65530, '\n') + "abcdefghijk\n", 65531},
    };
    for (const Case& c : cases) {
        const std::string path = f.write("t.txt", c.text);
        if (c.longLine == 0) {
            std::ifstream in = openInputFile(path, 10);
            EXPECT_TRUE(in.is_open());
            EXPECT_EQ(contents(in), c.text);
            continue;
        }
        try {
            openInputFile(path, 10);
            ADD_FAILURE() << "line " << c.longLine << ": opened";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), path + ":" + std::to_string(c.longLine) + ": a line longer than 10 characters");
            EXPECT_EQ(e.status(), 1);
        }
    }
    // The default limit takes a line of 1 MiB and refuses one more character.
    const std::string mebi(std::size_t(1) << 20, 'x');
    EXPECT_TRUE(openInputFile(f.write("m.txt", "a\n" + mebi + "\n")).is_open());
    EXPECT_THROW(openInputFile(f.write("m.txt", "a\n" + mebi + "x\n")), FatalError);
}

// A file holding a NUL byte reads as missing, with one warning naming the
// line of the first one; a reader that refuses NUL bytes itself gets the
// file whole.
TEST(InputFile, ANulByteReadsAsMissingNamingItsLine) {
    Folder f;
    struct Case {
        std::string text;
        int nulLine;  // 0: the file opens
    };
    // The scanner's 64 kB reads must not split a line's count; a NUL on a
    // line longer than the limit is found before the length ends the run.
    const Case cases[] = {
        {std::string("a 1\n\0", 5), 2},
        {std::string("\0", 1), 1},
        {std::string("a\nb 5.3\0" "91\nc\0\n", 14), 2},
        {std::string(70000, '\n') + std::string("x\0", 2), 70001},
        {std::string(20, 'x') + std::string("\0", 1), 1},
        {"a\n\\0\n", 0},
    };
    for (const Case& c : cases) {
        const std::string path = f.write("t.txt", c.text);
        testing::internal::CaptureStderr();
        std::ifstream in = openInputFile(path, 10);
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.nulLine == 0) {
            EXPECT_TRUE(in.is_open());
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_FALSE(in) << c.nulLine;
        EXPECT_FALSE(in.is_open()) << c.nulLine;
        EXPECT_EQ(said, path + ":" + std::to_string(c.nulLine) +
                            ": warning: a NUL byte, which no text file holds; the file is read as missing\n");

        testing::internal::CaptureStderr();
        std::ifstream whole = openInputFile(path, 1 << 20, NulBytes::LeftToReader);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(contents(whole), c.text);
    }
    // Left to the reader, a line after the NUL byte is still measured.
    const std::string late = f.write("late.txt", std::string("\0\n", 2) + std::string(11, 'x'));
    EXPECT_THROW(openInputFile(late, 10, NulBytes::LeftToReader), FatalError);
}

// A NUL byte ends the lines as the end of the text does, and is reported
// with its line; lines before it read as readLine reads them.
TEST(TextLines, ANulByteEndsTheLinesAndIsReported) {
    std::istringstream in(std::string("one\r\ntwo\nth\0ree\nfour\n", 21));
    TextLines lines(in);
    std::string line;
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, "two");
    EXPECT_FALSE(lines.next(line));
    EXPECT_FALSE(lines.next(line));  // "four" is not handed out
    EXPECT_EQ(lines.lineNo(), 3);
    EXPECT_EQ(lines.nulLine(), 3);
    EXPECT_EQ(lines.nulProblem("f.txt"), "f.txt:3: a NUL byte, which no text file holds");

    std::istringstream clean("a\nb");
    TextLines plain(clean);
    while (plain.next(line)) {
    }
    EXPECT_EQ(plain.lineNo(), 2);
    EXPECT_EQ(plain.nulLine(), 0);
}

}  // namespace
