// Helpers of the CNF core tests: stderr and stdout capture, fixtures, a
// model assembled from label and cp names, and a reader of whole model texts.
#pragma once

#include "cnf/data.h"
#include "cnf/dictionary.h"
#include "cnf/featuregen.h"
#include "cnf/option.h"
#include "cnf/sectionreader.h"
#include "common/FatalError.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cnftest {

// Collects what std::cerr receives while it lives.
class StderrCapture {
public:
    StderrCapture() : mOld(std::cerr.rdbuf(mBuf.rdbuf())) {}
    ~StderrCapture() { std::cerr.rdbuf(mOld); }
    std::string text() const { return mBuf.str(); }

private:
    std::ostringstream mBuf;
    std::streambuf* mOld;
};

// Collects what std::cout receives while it lives.
class StdoutCapture {
public:
    StdoutCapture() : mOld(std::cout.rdbuf(mBuf.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(mOld); }
    std::string text() const { return mBuf.str(); }

private:
    std::ostringstream mBuf;
    std::streambuf* mOld;
};

// The whole content of a file ("" when it cannot be read).
inline std::string read_fixture_path(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole content of a fixture under tests/data.
inline std::string read_fixture(const std::string& relative) {
    return read_fixture_path(std::string(TESSARIN_TEST_DATA) + "/" + relative);
}

// The objects of one loaded or assembled model, bound as the sampler binds them.
struct Model {
    option opt;
    data dt{&opt};
    dictionary dict{&dt, &opt};
    featuregen fgen{&opt, &dict, &dt};
};

// Label and cp ids in the order given; for order 2 also the L x L pairs.
inline void set_maps(Model& m, const std::vector<std::string>& labels, const std::vector<std::string>& cps) {
    m.dt.pcps2i = std::make_unique<mapcpstr2int>();
    m.dt.pcpi2s = std::make_unique<mapcpint2str>();
    m.dt.plbs2i = std::make_unique<maplbstr2int>();
    m.dt.plbi2s = std::make_unique<maplbint2str>();
    for (size_t i = 0; i < cps.size(); ++i) {
        (*m.dt.pcps2i)[cps[i]] = static_cast<int>(i);
        (*m.dt.pcpi2s)[static_cast<int>(i)] = cps[i];
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        (*m.dt.plbs2i)[labels[i]] = static_cast<int>(i);
        (*m.dt.plbi2s)[static_cast<int>(i)] = labels[i];
    }
    const int L = static_cast<int>(labels.size());
    m.opt.num_labels = L;
    m.opt.num_cps = static_cast<int>(cps.size());
    if (m.opt.order == 2) {
        m.dt.plb2to1s2i = std::make_unique<maplbstr2int>();
        m.dt.plb2to1 = std::make_unique<maplb2to1order>();
        for (int a = 0; a < L; ++a)
            for (int b = 0; b < L; ++b) {
                (*m.dt.plb2to1s2i)[label2order_key(a, b)] = a * L + b;
                (*m.dt.plb2to1)[a * L + b] = {a, b};
            }
        m.opt.num_2orderlabels = L * L;
    }
}

// One training observation: label and cps (value 1.0).
inline obsr observation(int label, const std::vector<int>& cps, int label2order = -1) {
    obsr o;
    o.label = label;
    o.label2order = label2order;
    for (int cp : cps) o.cps.push_back({cp, 1.0});
    return o;
}

// Reads the six sections in file order, as the sampler does.
inline void read_model(Model& m, std::istream& in, const std::string& source) {
    sectionreader reader(in, source);
    m.dt.read_cp_map(reader);
    m.dt.read_lb_map(reader);
    if (m.opt.order == 2) {
        m.dt.read_2order_lb_map(reader);
        m.dt.read_2to1_lb_map(reader);
    }
    m.dict.read_dict(reader);
    m.fgen.read_features(reader);
}

inline void read_model_text(Model& m, const std::string& text, const std::string& source = "model.txt") {
    std::istringstream in(text);
    read_model(m, in, source);
}

// Runs the six section writers in file order.
inline std::string write_model(const Model& m) {
    std::ostringstream out;
    m.dt.write_cp_map(out, &m.dict);
    m.dt.write_lb_map(out);
    if (m.opt.order == 2) {
        m.dt.write_2order_lb_map(out);
        m.dt.write_2to1_lb_map(out);
    }
    m.dict.write_dict(out);
    m.fgen.write_features(out);
    return out.str();
}

// The message of the FatalError that reading the text raises ("" when none),
// with its status.
struct Failure {
    std::string message;
    int status = 0;
};

inline Failure read_failure(const std::string& text, int order) {
    StderrCapture quiet;
    Model m;
    m.opt.order = order;
    try {
        read_model_text(m, text);
    } catch (const FatalError& e) {
        return {e.what(), e.status()};
    }
    return {};
}

}  // namespace cnftest
