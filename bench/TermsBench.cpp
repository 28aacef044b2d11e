// Evaluations per second of every energy term the registry builds, and of
// the DOPE main term, on assembled conformations of 50, 100, 200 and 400
// residues, with the memory each term's tables take (heap in use after
// creating the term minus before) and the time its creation took, table
// loading included (a table another term already holds costs nothing again);
// for the pairwise DOPE term also the memory of its engine's per-chain arrays.
//
// The conformations are compact helix bundles: 16-residue ideal helices
// (1.5 Å rise, 2.3 Å radius, 100° a residue) on a square grid 10 Å apart,
// joined by three-residue loops, assembled through BBQ with the example's
// tables, so each residue carries the atoms a term meets in a run. The terms
// read their tables from examples/config, as the example run does.
#include "common/BufferedStandardError.h"
#include "common/HugePageHeap.h"
#include "driver/EnergyTerms.h"
#include "driver/SyntheticProfile.h"  // tests/driver
#include "potentials/dope/ScoringByDopePW.h"
#include "potentials/dope/ScoringByDopePW_RAMA.h"
#include "scoring/ScoringByTavikBurial.h"
#include "scoring/ScoringByTavikStiff.h"
#include "scoring/ScoringFunction.h"
#include "structure/BackboneAssembler.h"
#include "structure/BallDataPath.h"
#include "structure/GslErrorHandler.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

const std::string kExamples = TESSARIN_EXAMPLES;
const int kSizes[] = {50, 100, 200, 400};

struct Bundle {
    std::string sequence, ss;
    std::vector<BALL::Vector3> trace;
};

Bundle helixBundle(int L) {
    const int helix = 16, loop = 3;
    const int helices = (L + helix + loop - 1) / (helix + loop);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(helices))));
    const char* letters = "MKLVAEGSTDRNIPQFYWHC";
    Bundle b;
    for (int k = 0; static_cast<int>(b.trace.size()) < L; ++k) {
        const int row = k / columns;
        const int col = row % 2 == 0 ? k % columns : columns - 1 - k % columns;  // a snake: neighbours adjacent
        const double X = 10.0 * col, Y = 10.0 * row;
        const double up = k % 2 == 0 ? 1.0 : -1.0;
        const double z0 = up > 0 ? 0.0 : 1.5 * (helix - 1);
        if (k > 0) {
            // Loop from the last residue to the first of this helix, bulging outward.
            const BALL::Vector3 from = b.trace.back();
            const BALL::Vector3 to(static_cast<float>(X + 2.3), static_cast<float>(Y), static_cast<float>(z0));
            for (int j = 1; j <= loop; ++j) {
                const float f = static_cast<float>(j) / (loop + 1);
                BALL::Vector3 p = from * (1.0f - f) + to * f;
                p.z += static_cast<float>(-up * 3.0 * std::sin(M_PI * f));
                b.trace.push_back(p);
                b.ss += 'C';
            }
        }
        for (int j = 0; j < helix; ++j) {
            const double theta = j * 100.0 * M_PI / 180.0;
            b.trace.emplace_back(static_cast<float>(X + 2.3 * std::cos(theta)),
                                 static_cast<float>(Y + 2.3 * std::sin(theta)),
                                 static_cast<float>(z0 + up * 1.5 * j));
            b.ss += 'H';
        }
    }
    b.trace.resize(L);
    b.ss.resize(L);
    for (int i = 0; i < L; ++i) b.sequence += letters[(i * 7) % 20];
    return b;
}

// Runs f in the example folder with standard error silenced (loading lines).
template <class F>
auto quietlyInExamples(F f) {
    char* cwd = getcwd(nullptr, 0);
    const std::string previous = cwd;
    std::free(cwd);
    if (chdir(kExamples.c_str()) != 0) {
        std::cerr << "bench_terms: no folder " << kExamples << std::endl;
        std::exit(1);
    }
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), 2);
    auto result = f();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(null);
    if (chdir(previous.c_str()) != 0) std::exit(1);
    return result;
}

struct Conformation {
    std::string sequence, ss;
    std::vector<RESIDUE> residues;
};

std::map<int, Conformation>& conformations() {
    static std::map<int, Conformation> all = [] {
        BackboneAssembler assembler;
        quietlyInExamples([&] {
            assembler.LoadBBQ("config/BBQ.dat");
            assembler.LoadRamaTypology("config/RamaTypology.par");
            assembler.ReadSideChainComm("config/sidechain.comm");
            return 0;
        });
        std::map<int, Conformation> out;
        for (int L : kSizes) {
            const Bundle b = helixBundle(L);
            Conformation& c = out[L];
            c.sequence = b.sequence;
            c.ss = b.ss;
            assembler.GetConformation(b.sequence, b.trace, c.residues);
        }
        return out;
    }();
    return all;
}

// Memory in use: the heap's chunks, the large blocks malloc maps apart, and
// the memory mapped outside malloc (large tables are mapped apart for huge
// pages): the process's data size less what malloc holds without using it.
std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    std::size_t dataPages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long size, resident, shared, text, lib, data;
        if (std::fscanf(f, "%lu %lu %lu %lu %lu %lu", &size, &resident, &shared, &text, &lib, &data) == 6)
            dataPages = data;
        std::fclose(f);
    }
    const std::size_t data = dataPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t malloced = m.arena + m.hblkhd;
    const std::size_t outside = data > malloced ? data - malloced : 0;
    return m.uordblks + m.hblkhd + outside;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct BuiltTerm {
    std::string name;
    std::unique_ptr<ScoringFunction> term;
    double tableMB;
    double loadSeconds;
    long loadFaults;  // page faults while creating it
};

std::vector<BuiltTerm>& builtTerms() {
    static std::vector<BuiltTerm> terms;
    return terms;
}

std::unique_ptr<ScoringFunction> propWashTerm(bool traced) {
    std::unique_ptr<ScoringByDopePW_RAMA> term(new ScoringByDopePW_RAMA());
    if (!traced) term->setTrace(nullptr);
    term->Init("./config/dope-PW-RAMA.cfg");
    return std::unique_ptr<ScoringFunction>(term.release());
}

// Terms no configuration key creates, timed beside the registry's.
const std::vector<std::pair<std::string, std::function<std::unique_ptr<ScoringFunction>()>>> kTermsWithoutKey = {
    {"TAVIK_STIFF", [] { return std::unique_ptr<ScoringFunction>(new ScoringByTavikStiff()); }},
    {"TAVIK_BURIAL", [] { return std::unique_ptr<ScoringFunction>(new ScoringByTavikBurial()); }},
    // The propeller-wash term without its trace, and with it (ten lines a
    // residue pair, formatted and dropped).
    {"PROPWASH", [] { return propWashTerm(false); }},
    {"PROPWASH_TRACED", [] { return propWashTerm(true); }},
};

// A stream buffer that drops what it is given: the contact-profile terms
// write a line per evaluation, which is formatted but not printed here.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

void build() {
    const EnergyTermRegistry& r = defaultEnergyTermRegistry();
    static std::vector<int> confidences(8192, 9);
    // One profile line per residue of the largest conformation.
    static std::vector<std::string> profile = syntheticProfileLines(400);
    auto add = [](const std::string& name, const std::function<std::unique_ptr<ScoringFunction>()>& make) {
        const std::size_t before = heapInUse();
        const long faultsBefore = minorFaults();
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<ScoringFunction> term = quietlyInExamples(make);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const long faults = minorFaults() - faultsBefore;
        const std::size_t after = heapInUse();
        builtTerms().push_back({name, std::move(term), (after > before ? after - before : 0) / 1.0e6, seconds, faults});
    };
    for (const EnergyTermRow& row : r.rows)
        if (row.make)
            add(row.key.substr(std::string("ENERGY_WEIGHT_").size()), [&row] {
                EnergyTermInputs inputs;
                inputs.confidences = &confidences;
                inputs.profileLines = &profile;
                return row.make(inputs);
            });
    if (r.dopeMainTerm) add("main_DOPE", r.dopeMainTerm);
    for (const auto& t : kTermsWithoutKey) add(t.first, t.second);
}

void evaluations(benchmark::State& state, BuiltTerm* t, int L) {
    Conformation& c = conformations().at(L);
    double sink = 0.0;
    NullBuffer null;
    std::streambuf* saved = std::cerr.rdbuf(&null);
    // The same conformation every time: an incremental term would copy it all.
    t->term->setIncremental(false);
    for (auto _ : state) {
        sink += t->term->evaluate(c.sequence, c.ss, c.residues, 0);
        benchmark::DoNotOptimize(sink);
    }
    std::cerr.rdbuf(saved);
    state.SetItemsProcessed(state.iterations());
    state.counters["table_MB"] = t->tableMB;
    state.counters["load_s"] = t->loadSeconds;
    state.counters["load_faults"] = t->loadFaults;
    state.counters["residues"] = L;
    // The pairwise engine's per-conformation arrays, sized by the chain at hand.
    if (const auto* pw = dynamic_cast<const ScoringByDopePW*>(t->term.get()))
        state.counters["engine_MB"] = pw->dpw_ac.memoryBytes() / 1.0e6;
}

// Every term together: the time their creation took, tables loaded once
// each, the memory the tables hold, and the process's peak resident set so far.
void allTerms(benchmark::State& state) {
    double seconds = 0.0, tables = 0.0, faults = 0.0;
    for (const BuiltTerm& t : builtTerms()) {
        seconds += t.loadSeconds;
        tables += t.tableMB;
        faults += t.loadFaults;
    }
    for (auto _ : state) benchmark::DoNotOptimize(seconds);
    state.counters["load_s"] = seconds;
    state.counters["table_MB"] = tables;
    state.counters["load_faults"] = faults;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    // The heap and standard error as the program sets them up.
    useHugePageHeap();
    bufferStandardError();
    installGslErrorHandler();
    ensureBallDataPath();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    build();
    conformations();
    benchmark::RegisterBenchmark("BM_AllTerms", allTerms)->Iterations(1);
    for (BuiltTerm& t : builtTerms())
        for (int L : kSizes)
            benchmark::RegisterBenchmark(("BM_Term/" + t.name + "/" + std::to_string(L)).c_str(), evaluations, &t, L)
                ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
