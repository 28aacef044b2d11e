// Moves per second of the greedy search (Cα trace, main term) and of the
// Metropolis search (full backbone through BBQ, weighted energy) on chains of
// 50, 100 and 200 residues, the share of each step of a move, and the heap
// allocations each step makes per move (counted by a replaced operator new).
//
// The chains repeat protein 2drp1 (tests/data/fold) to the wanted length and
// are sampled by the gated fixture model with the fixture's FB5 clusters; the
// weighted energy is the radius term, the main term of a run without DOPE.
#include "driver/ConformationOptimizer.h"
#include "driver/EnergyTerms.h"
#include "driver/ThetaTauOptimizer.h"
#include "driver/newconfig.h"
#include "scoring/ScoringByRadius.h"
#include "structure/BallDataPath.h"
#include "structure/GslErrorHandler.h"
#include "structure/ThetaTauBuilder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>

// ---- allocation counting ----

namespace {
unsigned long long gAllocations = 0;
}

void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string kData = TESSARIN_TEST_DATA;
const std::string kSequence = "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR";  // 2drp1
const std::string kSecondary = "CEEEECCEEECCCCCCEECCHHHHHHHHHHHCCC";

// The optimizer's protected move steps, for timing each one.
class BenchOptimizer : public ThetaTauOptimizer {
public:
    using ThetaTauOptimizer::moveSegment;
    using ThetaTauOptimizer::mStructure;
    using ThetaTauOptimizer::removeClashes;
};

// Standard output and error go to /dev/null while the set-up talks.
class Silence {
public:
    Silence() {
        std::fflush(stdout);
        std::fflush(stderr);
        mOut = dup(1);
        mErr = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Silence() {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(mOut, 1);
        dup2(mErr, 2);
        close(mOut);
        close(mErr);
    }

private:
    int mOut, mErr;
};

enum Engine { kGated, kCrf };

// A protein of L residues set up in its own working directory, sampled by
// the gated or the CRF-path fixture model.
struct Chain {
    explicit Chain(int L, Engine engine = kGated) {
        char pattern[] = "/tmp/tessarin-bench-XXXXXX";
        dir = mkdtemp(pattern);
        std::string seq, ss;
        while (static_cast<int>(seq.size()) < L) {
            seq += kSequence;
            ss += kSecondary;
        }
        seq.resize(L);
        ss.resize(L);
        std::ofstream(dir + "/chain.seq") << seq << "\n";
        std::ofstream(dir + "/chain.newss") << ss << "\n";
        std::ofstream(dir + "/chain.horiz") << "Conf: " << std::string(L, '8') << "\n";
        std::ofstream pretag(dir + "/chain.pretag");
        auto scores = [](char c) { return c == 'H' ? "0.85 0.05 0.10" : c == 'E' ? "0.05 0.80 0.15" : "0.10 0.10 0.80"; };
        // Gated: the numeric layout; CRF path: the tagged one (residue,
        // secondary structure, scores, a label column).
        if (engine == kGated) pretag << L << "\n";
        for (int i = 0; i < L; ++i) {
            if (engine == kGated)
                pretag << scores(ss[i]) << "\n";
            else
                pretag << seq[i] << " " << ss[i] << " " << scores(ss[i]) << " " << (i < 2 || i == L - 1 ? "d0" : "f3")
                       << "\n";
        }
        pretag.close();
        const std::string model = engine == kGated ? "gated-thetatau" : "crf-thetatau";
        if (symlink((kData + "/../../examples/config").c_str(), (dir + "/config").c_str()) != 0) std::abort();

        std::ostringstream conf;
        conf << "crfModelDir = " << kData << "/fold/models/" << model << "\n"
             << "crfOptionFile = option.txt\ncrfFeatureTemplateFile = templates.txt\n"
             << "fragLen = 5\nlibLen = 3\ninterval = 1\n"
             << "fragLibFile = " << kData << "/fold/2drp1/frag.lib\n"
             << "SeqPath = " << dir << "\nSSPath = " << dir << "\nPretagPath = " << dir << "\n"
             << "thetaTauClusterFile = " << kData << "/sampler/models/clusters/fb5.txt\n"
             << "ENERGY_WEIGHT_BENCH_RADIUS = 1\n";
        std::istringstream in(conf.str());
        configuration.readConfiguration(in);

        registry = defaultEnergyTermRegistry();
        EnergyTermRow radius;
        radius.key = "ENERGY_WEIGHT_BENCH_RADIUS";
        radius.make = [](EnergyTermInputs&) { return std::unique_ptr<ScoringFunction>(new ScoringByRadius()); };
        registry.rows.push_back(radius);

        char* cwd = getcwd(nullptr, 0);
        previous = cwd;
        std::free(cwd);
        if (chdir(dir.c_str()) != 0) std::abort();
        config = &configuration;
        opt.setProteinName("chain");
        opt.setStructureBuilder(&builder);
        opt.setEnergyTermRegistry(registry);
        Silence quiet;
        srandom(7);
        srand48(7);
        opt.Initialize(7);
        int start = 0, end = L - 1;
        opt.removeClashes(start, end, false, 0);
    }
    ~Chain() {
        {
            Silence quiet;  // the sampler's destructors report themselves
            optimizer.reset();
        }
        config = nullptr;
        if (chdir(previous.c_str()) != 0) std::abort();
        const std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0) std::abort();
    }

    std::string dir, previous;
    Config configuration;
    EnergyTermRegistry registry;
    ThetaTauBuilder builder;
    std::unique_ptr<BenchOptimizer> optimizer = std::make_unique<BenchOptimizer>();
    BenchOptimizer& opt = *optimizer;
};

enum Step { kLabels, kAngles, kBuild, kClash, kAssembly, kEnergy, kSteps };
const char* const kStepNames[kSteps] = {"label", "angle", "build", "clash", "assembly", "energy"};

// Time and allocations of each step, summed over the moves of a run.
struct StepMeter {
    double seconds[kSteps] = {};
    unsigned long long allocations[kSteps] = {};
    unsigned long long calls[kSteps] = {};

    template <class F>
    decltype(auto) measure(Step step, F f) {
        const unsigned long long before = gAllocations;
        const auto t0 = std::chrono::steady_clock::now();
        struct Done {
            StepMeter& m;
            Step s;
            unsigned long long before;
            std::chrono::steady_clock::time_point t0;
            ~Done() {
                m.seconds[s] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                m.allocations[s] += gAllocations - before;
                ++m.calls[s];
            }
        } done{*this, step, before, t0};
        return f();
    }

    void report(benchmark::State& state, long moves) const {
        double total = 0.0;
        for (double s : seconds) total += s;
        for (int s = 0; s < kSteps; ++s) {
            if (calls[s] == 0) continue;
            state.counters[std::string(kStepNames[s]) + "_share"] = total > 0 ? seconds[s] / total : 0.0;
            state.counters[std::string(kStepNames[s]) + "_allocs/call"] =
                static_cast<double>(allocations[s]) / static_cast<double>(calls[s]);
        }
        state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
    }
};

// One move, step by step, as moveSegment makes it.
void timedMove(BenchOptimizer& opt, StepMeter& meter, int start, int end) {
    meter.measure(kLabels, [&] { opt.SampleLabels(start, end); });
    meter.measure(kAngles, [&] { opt.SampleAngles(start, end); });
    meter.measure(kBuild, [&] { opt.BuildStructure(start, end); });
}

void BM_Greedy(benchmark::State& state) {
    const int L = static_cast<int>(state.range(0));
    Chain chain(L);
    BenchOptimizer& opt = chain.opt;
    StepMeter meter;
    double best = opt.calcEnergy();
    int start = 0, end = L - 1;
    long moves = 0;
    for (auto _ : state) {
        opt.SampleASegment(&start, &end);
        timedMove(opt, meter, start, end);
        ++moves;
        if (meter.measure(kClash, [&] { return opt.detectClashes(); })) continue;
        const double score = meter.measure(kEnergy, [&] { return opt.calcEnergy(); });
        if (score < best) {
            opt.KeepStructure();
            best = score;
        }
    }
    meter.report(state, moves);
    state.SetComplexityN(L);
}

void BM_Metropolis(benchmark::State& state) {
    const int L = static_cast<int>(state.range(0));
    Chain chain(L);
    BenchOptimizer& opt = chain.opt;
    opt.mJumpFactor = 1.0;
    StepMeter meter;
    double energy = opt.calcEnergy2(opt.assembledResidues(opt.bestStructure()), 0);
    int start = 0, end = L - 1;
    long moves = 0;
    for (auto _ : state) {
        opt.SampleASegment(&start, &end);
        timedMove(opt, meter, start, end);
        ++moves;
        if (meter.measure(kClash, [&] { return opt.countClashes(); }) > 0) continue;
        std::vector<RESIDUE>& residues = meter.measure(kAssembly, [&]() -> std::vector<RESIDUE>& {
            return opt.assembledResidues(opt.mStructure);
        });
        const double next = meter.measure(kEnergy, [&] { return opt.calcEnergy2(residues, start); });
        if (opt.MCSacceptMove(energy, next, 500.0)) {
            opt.KeepStructure();
            energy = next;
        }
    }
    meter.report(state, moves);
    state.SetComplexityN(L);
}

// The label draw alone on each engine (the CRF path builds its observation
// list per draw).
void BM_LabelDraw(benchmark::State& state) {
    const int L = static_cast<int>(state.range(1));
    Chain chain(L, state.range(0) == 0 ? kGated : kCrf);
    BenchOptimizer& opt = chain.opt;
    StepMeter meter;
    int start = 0, end = L - 1;
    long draws = 0;
    for (auto _ : state) {
        opt.SampleASegment(&start, &end);
        meter.measure(kLabels, [&] { opt.SampleLabels(start, end); });
        ++draws;
    }
    meter.report(state, draws);
    state.counters.erase("label_share");
    state.SetLabel(state.range(0) == 0 ? "gated" : "crf");
}

BENCHMARK(BM_Greedy)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_Metropolis)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_LabelDraw)->ArgsProduct({{0, 1}, {50, 100, 200}})->ArgNames({"crf", "L"})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    installGslErrorHandler();
    ensureBallDataPath();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
