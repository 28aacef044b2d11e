// Ramachandran basin typology: the file's sections and keys, box wrapping and
// edges, and the shipped "RamaTypology.par".
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "BackboneFixture.h"
#include "structure/RamaTypology.h"

namespace {

std::string basin(const std::string& code, double lphi, double lpsi, double cphi, double cpsi) {
    std::ostringstream out;
    out << "Start basin section\n" << code << "\nName=b\nStart bounding-box section\n"
        << "Length[phi]=" << lphi << "\nLength[psi]=" << lpsi << "\nCenter[phi]=" << cphi
        << "\nCenter[psi]=" << cpsi << "\nEnd section\nEnd section\n";
    return out.str();
}

RamaTypology load(const std::string& body) {
    RamaTypology t;
    std::istringstream in(body);
    t.LoadFromStream(in);
    return t;
}

}  // namespace

TEST(RamaTypology, BasinOfAnglePairsAtTheEdges) {
    // 1: a full phi turn centred on 0 (corner -180), psi -10..10.
    // 2: overlaps 1 on psi = 0..10 and comes second.
    // 3: psi from 120 to 240.
    const RamaTypology t = load(basin("Code=1", 360, 20, 0, 0) + basin("Code=2", 20, 20, 0, 10) +
                                basin("Code=7", 60, 120, -60, 180));
    struct Case {
        double phi, psi;
        int code;
    } cases[] = {
        {-180, 0, 1}, {180, 0, 1},    // a 360-degree box holds both ends
        {200, 0, 1},                  // 200 reduces to -160
        {0, 5, 1},                    // in both 1 and 2: the first wins
        {0, 15, 2},                   // only 2
        {-90, -10, 1}, {-90, 10, 1},  // edges are inside
        {-90, 10.001, 3},             // just beyond: no basin
        {-60, 190, 7},                // above the corner: inside
        {-60, -170, 3},               // below the corner: not wrapped up into it
        {-90, 120, 7}, {-30, 240, 7}, // corners of the box
        {-60, 240.5, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.PhiPsiToRBasin(c.phi, c.psi), c.code) << c.phi << ", " << c.psi;
}

TEST(RamaTypology, ReadsKeysAsTheyStand) {
    // A centre given before its length places the corner by the length held then.
    const RamaTypology early = load(
        "Start basin section\nCode=5\nStart bounding-box section\nCenter[phi]=10\nLength[phi]=40\n"
        "Length[psi]=20\nCenter[psi]=0\nEnd section\nEnd section\n");
    ASSERT_EQ(early.BasinsList.size(), 1u);
    EXPECT_EQ(early.BasinsList[0].BoundBox.Corner[0], 10);
    EXPECT_EQ(early.BasinsList[0].BoundBox.Corner[1], -10);
    EXPECT_EQ(early.BasinsList[0].Code, 5);

    // A blank before the equals sign hides the key; runs of '=' are one separator.
    const RamaTypology keys = load(
        "Start basin section\nCode =4\nName==helix==x\nStart bounding-box section\nEnd section\n"
        "End section\nStart basin section\nCode= 6\nEnd section\n");
    ASSERT_EQ(keys.BasinsList.size(), 2u);
    EXPECT_EQ(keys.BasinsList[0].Code, 0);
    EXPECT_EQ(keys.BasinsList[0].Name, "helix");
    EXPECT_EQ(keys.BasinsList[1].Code, 6);

    // An empty typology, and one cut off inside a box, answer 3.
    EXPECT_EQ(load("").PhiPsiToRBasin(-60, -40), 3);
    const RamaTypology cut = load("Start basin section\nCode=4\nStart bounding-box section\nLength[phi]=20\n");
    ASSERT_EQ(cut.BasinsList.size(), 1u);
    EXPECT_EQ(cut.PhiPsiToRBasin(-60, -40), 3);
}

TEST(RamaTypology, CrLfFileReadsLikeLf) {
    const std::string lf = "Start typology section\n" + basin("Code=4", 20, 20, -60, -40);
    std::string crlf;
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const std::string& text : {lf, crlf}) {
        const std::string path = testing::TempDir() + "/rama.par";
        {
            std::ofstream out(path, std::ios::binary);
            out << "# comment\n" << text;
        }
        RamaTypology t;
        testing::internal::CaptureStderr();
        EXPECT_EQ(t.LoadFromFile(path), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "RamaTypology::LoadFromFile(" + path + ")\n");
        ASSERT_EQ(t.BasinsList.size(), 1u);
        EXPECT_EQ(t.PhiPsiToRBasin(-60, -40), 4);
    }
}

TEST(RamaTypology, MissingFileLeavesEveryResidueInBasinThree) {
    RamaTypology t;
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.LoadFromFile("/nonexistent/RamaTypology.par"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("RamaTypology::LoadFromFile(/nonexistent/RamaTypology.par)"), std::string::npos);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    EXPECT_TRUE(t.BasinsList.empty());
    EXPECT_EQ(t.PhiPsiToRBasin(-120, 130), 3);
}

// A file that is not a whole typology is no typology: the table stays empty,
// as for a missing file, and one line names the file and the fault.
TEST(RamaTypology, DamagedFileTypesEveryResidueAsTheMissingOneDoes) {
    const std::string head = "Start typology section\n";
    const std::string helix = basin("Code=4", 140, 150, -95, -30);
    const std::string two = head + helix + basin("Code=1", 80, 90, -145, 140);
    const std::string noCenter = "Start basin section\nCode=4\nStart bounding-box section\nLength[phi]=20\n"
                                 "Length[psi]=20\nCenter[phi]=-60\nEnd section\nEnd section\n";
    std::string text = helix;
    text.replace(text.find("Length[phi]=140"), 15, "Length[phi]=x@#");
    struct Case {
        std::string body, fault;
    } cases[] = {
        {"", ": warning: holds no typology section"},
        {std::string("\x9c\x01\xff\nStart basin\x02\n", 17), ": warning: holds no typology section"},
        {two.substr(0, two.find("Center[phi]=-145")), ":17: warning: the file ends inside basin section 2 (line 12)"},
        {head, ": warning: holds no basin section"},
        {head + noCenter, ":8: warning: the bounding box of basin section 1 lacks Center[psi]"},
        {head + basin("Name=x", 20, 20, 0, 0), ":2: warning: basin section 1 has no Code"},
        {head + basin("Code=four", 20, 20, 0, 0), ":3: warning: Code \"four\" is not a number"},
        {head + text, ":6: warning: Length[phi] \"x@#\" is not a number"},
        {head + basin("Code=4", 20, 20, -60, -40) + basin("Code=5", NAN, 20, 0, 0),
         ":16: warning: Length[phi] \"nan\" is not a finite number"},
        {head + basin("Code=4.5", 20, 20, 0, 0), ":3: warning: Code \"4.5\" is not a whole number"},
    };
    const std::string path = testing::TempDir() + "/damaged-rama.par";
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.body;
        RamaTypology t;
        testing::internal::CaptureStderr();
        EXPECT_EQ(t.LoadFromFile(path), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "RamaTypology::LoadFromFile(" + path + ")\n" + path +
                                                               c.fault + "; every residue gets basin 3\n")
            << c.fault;
        EXPECT_TRUE(t.BasinsList.empty()) << c.fault;
        EXPECT_EQ(t.PhiPsiToRBasin(-60, -40), 3) << c.fault;
    }
    // Text after the last section, and blanks around a number, still read.
    for (const std::string& body : {head + basin("Code=4", 20, 20, -60, -40) + "trailing words\n",
                                    head + basin("Code= 4\t", 20, 20, -60, -40)}) {
        std::ofstream(path, std::ios::binary) << body;
        RamaTypology t;
        testing::internal::CaptureStderr();
        t.LoadFromFile(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "RamaTypology::LoadFromFile(" + path + ")\n");
        EXPECT_EQ(t.PhiPsiToRBasin(-60, -40), 4);
    }
}

TEST(RamaTypology, ShippedRegionsCarryThePotentialsCodes) {
    RamaTypology t;
    testing::internal::CaptureStderr();
    t.LoadFromFile(bbqtest::shippedConfig("RamaTypology.par"));
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(t.BasinsList.empty());
    struct Case {
        double phi, psi;
        int code;
    } cases[] = {
        {-60, -40, 4},   {-60, -50, 4},  {-100, -10, 4},  // right-handed helix
        {-120, 130, 1},  {-140, 160, 1}, {-150, -170, 1}, {180, 180, 1}, {-180, -180, 1},  // beta
        {-70, 150, 2},   {-60, 140, 2},  {-80, -170, 2},  // polyproline II
        {60, 40, 5},     {80, 10, 5},    // left-handed helix
        {80, -170, 6},   {100, 180, 6},  // epsilon
        {-90, 70, 3},    {60, -90, 3},   {0, 0, 3},  // none of them
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.PhiPsiToRBasin(c.phi, c.psi), c.code) << c.phi << ", " << c.psi;
}
