/*
 * Checks how label and predicate maps move between model text and memory, and that copied
 * observations keep separate n-best records. The reading tests put sections into a string stream,
 * wrap it in a sectionreader and inspect the maps and option counts that result. One reader serves
 * consecutive sections, so the reads have to follow the order of the text. The writing test goes
 * the other way, filling the maps through set_maps and comparing the output text. Malformed label
 * sections must end in a FatalError that names the source and line.
 */
#include "CnfTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace cnftest;

namespace {

// Line that closes a section; the readers consume it, so the next section's count follows
// directly.
const std::string kSep = std::string(50, '#') + "\n";

TEST(obsr, CopiesOwnTheirNbestRecord) {
    obsr a;
    a.label = 2;
    a.cps = {{7, 0.5}};
    a.pnbestinfo = std::make_unique<nbestinfo>();
    a.pnbestinfo->model_labels = {1, 2};
    a.pnbestinfo->entropyval = 0.25;

    obsr b(a);
    obsr c;
    c = a;
    // b comes from the copy constructor and c from assignment; a different pointer with equal
    // contents shows that both paths copy deeply.
    for (const obsr* copy : {&b, &c}) {
        ASSERT_TRUE(copy->pnbestinfo);
        EXPECT_NE(copy->pnbestinfo.get(), a.pnbestinfo.get());
        EXPECT_EQ(copy->pnbestinfo->model_labels, a.pnbestinfo->model_labels);
        EXPECT_EQ(copy->label, 2);
        EXPECT_EQ(copy->cps, a.cps);
    }
    b.pnbestinfo->entropyval = 9.0;
    EXPECT_EQ(a.pnbestinfo->entropyval, 0.25);
    c = obsr();  // assigning a record without n-best information drops the copy
    EXPECT_FALSE(c.pnbestinfo);
    EXPECT_EQ(c.label, -1);
    EXPECT_EQ(c.label2order, -1);
    EXPECT_EQ(c.model_label, -1);
}

// Reads one cp-map section and what follows it.
TEST(data, CpMapRecords) {
    StderrCapture quiet;
    Model m;
    std::istringstream in("4\nx 3\na 1 extra\nx 5\ny 3\n" + kSep + "next\n");
    sectionreader reader(in, "model.txt");
    m.dt.read_cp_map(reader);
    // The three-token line is skipped but counted; "x" keeps its first id,
    // and id 3 keeps its first name while id 5 also maps back to "x".
    EXPECT_EQ(*m.dt.pcps2i, (mapcpstr2int{{"x", 3}, {"y", 3}}));
    EXPECT_EQ(*m.dt.pcpi2s, (mapcpint2str{{3, "x"}, {5, "x"}}));
    // Counts the names kept in the map, not the 4 records announced by the header.
    EXPECT_EQ(m.opt.num_cps, 2);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next");
}

TEST(data, EmptySectionConsumesItsSeparator) {
    StderrCapture quiet;
    Model m;
    // Starts nonzero so that the 0 expected below can only come from the read.
    m.opt.num_cps = 12;
    std::istringstream in("0\n" + kSep + "1\nd0 0\n" + kSep);
    sectionreader reader(in, "model.txt");
    m.dt.read_cp_map(reader);
    EXPECT_EQ(m.opt.num_cps, 0);
    m.dt.read_lb_map(reader);
    EXPECT_EQ(m.opt.num_labels, 1);
}

TEST(data, LabelOfFirstObservation) {
    struct Case {
        int order;
        std::string lfostr;
        int lfo;
    };
    // The name resolves to an id only for order 2 and only if the label map holds it; otherwise
    // lfo is -1.
    const std::vector<Case> cases = {{2, "b", 1}, {2, "q", -1}, {2, "", -1}, {1, "b", -1}};
    for (const Case& c : cases) {
        Model m;
        m.opt.order = c.order;
        m.opt.lfostr = c.lfostr;
        std::istringstream in("2\na 0\nb 1\n" + kSep);
        sectionreader reader(in, "model.txt");
        m.dt.read_lb_map(reader);
        EXPECT_EQ(m.opt.lfo, c.lfo) << c.order << " " << c.lfostr;
        EXPECT_EQ(m.opt.num_labels, 2);
    }
}

TEST(data, WritersOrderByBytesAndKeepOnlyDictionaryCps) {
    Model m;
    m.opt.order = 2;
    std::vector<std::string> labels;
    // Eleven labels make byte order differ from id order: "f10" sorts before "f2".
    for (int i = 0; i < 11; ++i) labels.push_back("f" + std::to_string(i));
    set_maps(m, labels, {"zeta", "alpha", "mid"});
    m.dict.add_cp(0, 1, -1, 1);  // zeta
    m.dict.add_cp(1, 1, -1, 1);  // alpha; "mid" has no entry

    std::ostringstream cps;
    m.dt.write_cp_map(cps, &m.dict);
    EXPECT_EQ(cps.str(), "2\nalpha 1\nzeta 0\n" + kSep);

    std::ostringstream labs;
    m.dt.write_lb_map(labs);
    EXPECT_EQ(labs.str().substr(0, 22), "11\nf0 0\nf1 1\nf10 10\nf2");

    std::ostringstream pairs;
    m.dt.write_2order_lb_map(pairs);
    const std::string text = pairs.str();
    EXPECT_EQ(text.substr(0, 4), "121\n");
    // With 11 labels, pair 10-2 has id 10 * 11 + 2 = 112 and pair 2-0 has id 22, yet 10-2 comes
    // first because keys sort as text. The leading newline ties each match to a whole line.
    EXPECT_LT(text.find("\n10-2 112\n"), text.find("\n2-0 22\n"));

    std::ostringstream to1;
    m.dt.write_2to1_lb_map(to1);
    // This section runs by numeric pair id instead, so 2 follows 1 directly.
    EXPECT_EQ(to1.str().substr(0, 26), "121\n0 0 0\n1 0 1\n2 0 2\n3 0 ");
}

TEST(data, LabelAndPairIdsMustIndexThePotentials) {
    struct Case {
        std::string text;  // label map, then for order 2 the pair sections
        std::string message;
    };
    // A pair a-b must carry the id a * L + b, so with two labels 1-0 has to be 2.
    const std::vector<Case> cases = {
        {"2\na 0\nb 5\n" + kSep, "model.txt:3: label \"b\" has the id 5, outside the 2 labels of the label map"},
        {"2\na -1\nb 0\n" + kSep, "model.txt:2: label \"a\" has the id -1"},
        {"2\na 0\nb 1\n" + kSep + "4\n0-0 0\n0-1 1\n1-0 3\n1-1 2\n" + kSep,
         "model.txt:8: second-order label 1-0 has the id 3, not 2"},
        {"2\na 0\nb 1\n" + kSep + "4\n0-0 0\n0-1 1\n1-0 2\n1-2 3\n" + kSep,
         "model.txt:9: second-order label 3 names the pair (1, 2), outside the 2 labels"},
        {"2\na 0\nb 1\n" + kSep + "4\n0-0 0\n0-1 1\n1-0 2\n1+1 3\n" + kSep,
         "model.txt:9: second-order label key \"1+1\" is not two label ids"},
        {"2\na 0\nb 1\n" + kSep + "3\n0-0 0\n0-1 1\n1-0 2\n" + kSep,
         "model.txt:5: the second-order label map holds 3 pairs; 2 labels make 4"},
        {"2\na 0\nb 1\n" + kSep + "4\n0-0 0\n0-1 1\n1-0 2\n1-1 3\n" + kSep + "1\n3 1 0\n" + kSep,
         "model.txt:12: second-order label 1-0 has the id 3, not 2"},
    };
    for (const Case& c : cases) {
        Model m;
        m.opt.order = 2;
        std::istringstream in(c.text);
        sectionreader reader(in, "model.txt");
        try {
            m.dt.read_lb_map(reader);
            m.dt.read_2order_lb_map(reader);
            m.dt.read_2to1_lb_map(reader);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FatalError& e) {
            // Only the beginning is compared, as an expected text may stop before the full message
            // does.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
            EXPECT_EQ(e.status(), 1);
        }
    }
}

}  // namespace
