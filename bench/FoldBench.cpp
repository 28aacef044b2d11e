// Moves per wall-clock second of the folding moves, each step's share of a
// move, the heap allocations each step makes per call and the memory each
// benchmark takes on its own:
//
//   BM_Greedy/L      greedy move (Cα trace, main term) at 50, 100, 200 residues
//   BM_Metropolis/L  Metropolis move with the full backbone (BBQ assembly),
//                    radius and clash only, at 50, 100, 200 residues
//   BM_EveryTerm/L   the Metropolis move scored by every term a key creates
//                    (the example's tables) at 50, 100, 200 residues
//   BM_FullEnergy/L  the Metropolis move scored by the fourteen-term full
//                    energy (tests/data/every-term-weights.conf: every pair
//                    term the full energy had before its weights were fitted
//                    against search decoys), at 50, 100, 200, 400 residues;
//                    incremental:0 evaluates every term in full on every move
//   BM_ShippedEnergy/L  the same move scored by the terms and weights of
//                    examples/tessarin-full.conf as shipped, read from it
//   BM_LabelDraw     the label draw alone: the gated and CRF-path fixture
//                    models and the example's trained CRF-path model
//   BM_Example       the Metropolis move of the example (2sdf, 67 residues)
//                    with the example's model, clusters and configuration
//   BM_ExampleRun    a whole `tessarin -a MCMC -s` run of the example, timed
//                    as a program: start-up, progress lines and decoys included;
//                    bare_start_s is the program started with no arguments
//
// The L-residue chains repeat protein 2drp1 (tests/data/fold), or the example
// protein for the example model, to the wanted length. bench/README.md gives
// the figures and how to rerun them.
#include "common/BufferedStandardError.h"
#include "common/HugePageHeap.h"
#include "driver/ConformationOptimizer.h"
#include "driver/Constants.h"
#include "driver/EnergyTerms.h"
#include "driver/ThetaTauOptimizer.h"
#include "driver/newconfig.h"
#include "scoring/ScoringByRadius.h"
#include "structure/BallDataPath.h"
#include "structure/GslErrorHandler.h"
#include "structure/ThetaTauBuilder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

// ---- allocation counting and heap in use ----

namespace {
unsigned long long gAllocations = 0;
long long gHeapInUse = 0;  // bytes held through operator new
long long gHeapPeak = 0;

void* counted(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++gAllocations;
    gHeapInUse += static_cast<long long>(malloc_usable_size(p));
    if (gHeapInUse > gHeapPeak) gHeapPeak = gHeapInUse;
    return p;
}

void released(void* p) {
    if (!p) return;
    gHeapInUse -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { released(p); }
void operator delete[](void* p) noexcept { released(p); }
void operator delete(void* p, std::size_t) noexcept { released(p); }
void operator delete[](void* p, std::size_t) noexcept { released(p); }

namespace {

const std::string kData = TESSARIN_TEST_DATA;
const std::string kExamples = kData + "/../../examples";
const std::string kSequence = "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR";  // 2drp1
const std::string kSecondary = "CEEEECCEEECCCCCCEECCHHHHHHHHHHHCCC";
const std::string kExampleSequence = "KPVSLSYRCPCRFFESHVARANVKHLKILNTPNCALQIVARLKNNNRQVCIDPKLKWIQEYLEKALN";  // 2sdf
const std::string kExampleSecondary = "CCCCCCCCCCCCCECCCCCCCCEEEEEEECCCCCCCEEEEEECCCCEEEECCCCCCCHHHHHHHHCC";

// A line "key: value kB" of /proc/self/status, in MB; 0 when absent.
double statusMB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return 0.0;
}

// The memory one benchmark takes on its own: the peak of the heap held
// through operator new above what it held when the benchmark began, and the
// peak resident set above the resident set then (the kernel's high-water
// mark is reset here; it also sees memory taken by calloc and C code).
class HeapMark {
public:
    HeapMark() : mBase(gHeapInUse) {
        gHeapPeak = gHeapInUse;
        // Freed memory goes back to the system first, so that what this
        // benchmark takes shows as new resident pages.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        mResident = statusMB("VmRSS");
    }
    double peakMB() const { return static_cast<double>(gHeapPeak - mBase) / (1024.0 * 1024.0); }
    double peakResidentMB() const {
        const double grown = statusMB("VmHWM") - mResident;
        return grown > 0.0 ? grown : 0.0;
    }

private:
    long long mBase;
    double mResident;
};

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

std::string scratchFolder() {
    char pattern[] = "/tmp/tessarin-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return made;
}

void removeFolder(const std::string& dir) {
    const std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) std::abort();
}

// The label models a chain can be sampled by.
enum Model {
    kGated,    // gated fixture model (numeric pretag)
    kCrf,      // CRF-path fixture model (tagged pretag)
    kExample,  // the example's trained CRF-path model, clusters and fragments
};
const char* const kModelNames[] = {"gated", "crf", "example"};

// The energy a chain is scored by.
enum Energy {
    kRadius,         // the radius term alone
    kExampleEnergy,  // the example configuration's: no weighted term, so
                     // every clash-free Metropolis move is accepted
    kEveryTerm,      // every term a key creates, with the weights of the
                     // example configurations that use it
    kFullEnergy,     // the fourteen terms of tests/data/every-term-weights.conf
    kShippedEnergy,  // the terms and weights of examples/tessarin-full.conf
};

// Every term a configuration key creates, with the weights the example
// configurations give it (1 for the two no configuration uses).
const char* const kEveryTermWeights =
    "ENERGY_WEIGHT_DOPE = 0.024\nENERGY_WEIGHT_DOPE_BACK = 0.13\nENERGY_WEIGHT_BMK = 3.2\n"
    "ENERGY_WEIGHT_TSP = 0.52\nENERGY_WEIGHT_ESP = 8.7\nENERGY_WEIGHT_DOPE_BETA = 0.099\n"
    "ENERGY_WEIGHT_DOPE_X = 0.2\nENERGY_WEIGHT_TAVIK_SHORT14 = 0.4197\nENERGY_WEIGHT_TAVIK_SHORT15 = 0.4197\n"
    "ENERGY_WEIGHT_TAVIK_HB = 0.4519\nENERGY_WEIGHT_TAVIK_PAIR = 0.07975\nENERGY_WEIGHT_TAVIK_ELECTRO = 0.9982\n"
    "ENERGY_WEIGHT_TAVIK_PROFILE = 0.6728\nENERGY_WEIGHT_TAVIK_COCN = 1\nENERGY_WEIGHT_dDFIRE = 1\n"
    "ENERGY_WEIGHT_DOPE_PW = 0.082\nENERGY_WEIGHT_ESP_NEW = 1\n";

// The "ENERGY_WEIGHT_" lines of a run configuration.
std::string energyWeightLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) std::abort();
    std::string line, weights;
    while (std::getline(in, line))
        if (line.compare(0, 14, "ENERGY_WEIGHT_") == 0) weights += line + "\n";
    return weights;
}

// A protein of L residues set up in its own working directory, scored by
// energy.
struct Chain {
    Chain(int L, Model model, Energy energy = kRadius) {
        dir = scratchFolder();
        const std::string& baseSeq = model == kExample ? kExampleSequence : kSequence;
        const std::string& baseSs = model == kExample ? kExampleSecondary : kSecondary;
        std::string seq, ss;
        while (static_cast<int>(seq.size()) < L) {
            seq += baseSeq;
            ss += baseSs;
        }
        seq.resize(L);
        ss.resize(L);
        std::ofstream(dir + "/chain.seq") << seq << "\n";
        std::ofstream(dir + "/chain.newss") << ss << "\n";
        std::ofstream(dir + "/chain.horiz") << "Conf: " << std::string(L, '8') << "\n";
        std::ofstream pretag(dir + "/chain.pretag");
        auto scores = [](char c) { return c == 'H' ? "0.85 0.05 0.10" : c == 'E' ? "0.05 0.80 0.15" : "0.10 0.10 0.80"; };
        // Gated: the numeric layout. CRF fixture: residue, secondary
        // structure, scores, label. Example: residue, secondary structure,
        // chain-end mark, label (examples/model/templates.txt).
        if (model == kGated) pretag << L << "\n";
        for (int i = 0; i < L; ++i) {
            const char* label = i < 2 || i == L - 1 ? "d0" : "f3";
            if (model == kGated)
                pretag << scores(ss[i]) << "\n";
            else if (model == kCrf)
                pretag << seq[i] << " " << ss[i] << " " << scores(ss[i]) << " " << label << "\n";
            else
                pretag << seq[i] << " " << ss[i] << " " << (i < 2 ? 'S' : i == L - 1 ? 'E' : 'M') << " " << label
                       << "\n";
        }
        pretag.close();
        // A profile of the ".psp" layout: three header lines, then per
        // residue 20 percentages in 4-character columns from column 72.
        std::ofstream psp(dir + "/chain.psp");
        psp << "profile\n\n\n";
        for (int i = 0; i < L; ++i) {
            std::string line(71, ' ');
            for (int c = 0; c < 20; ++c) {
                const std::string v = std::to_string((i * 7 + c * 11) % 31);
                line += std::string(4 - v.size(), ' ') + v;
            }
            psp << line << "\n";
        }
        psp.close();
        if (symlink((kExamples + "/config").c_str(), (dir + "/config").c_str()) != 0) std::abort();

        std::ostringstream conf;
        if (model == kExample) {
            conf << "crfModelDir = " << kExamples << "/model\n"
                 << "fragLibFile = " << kExamples << "/config/fragments.lib\nlibLen = 70\n"
                 << "thetaTauClusterFile = " << kExamples << "/config/fb5_clusters.txt\n";
            // The label statistics the example run reads from its folder.
            for (const char* stats : {"probT.txt", "2probT.txt"})
                if (symlink((kExamples + "/" + stats).c_str(), (dir + "/" + stats).c_str()) != 0) std::abort();
        } else {
            conf << "crfModelDir = " << kData << "/fold/models/" << (model == kGated ? "gated" : "crf")
                 << "-thetatau\n"
                 << "fragLibFile = " << kData << "/fold/2drp1/frag.lib\nlibLen = 3\n"
                 << "thetaTauClusterFile = " << kData << "/sampler/models/clusters/fb5.txt\n";
        }
        conf << "crfOptionFile = option.txt\ncrfFeatureTemplateFile = templates.txt\n"
             << "fragLen = 5\ninterval = 1\n"
             << "SeqPath = " << dir << "\nSSPath = " << dir << "\nPretagPath = " << dir << "\n";
        if (energy == kRadius) conf << "ENERGY_WEIGHT_BENCH_RADIUS = 1\n";
        if (energy == kEveryTerm) conf << kEveryTermWeights;
        // The fourteen-term energy keeps the figures comparable across changes
        // of the shipped weights, which now leave most pair terms at 0.
        if (energy == kFullEnergy) conf << energyWeightLines(kData + "/every-term-weights.conf");
        if (energy == kShippedEnergy) conf << energyWeightLines(kExamples + "/tessarin-full.conf");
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
        removeFolder(dir);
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

    // Moves per second of the benchmark's time (wall-clock: UseRealTime).
    void report(benchmark::State& state, long moves, const HeapMark& heap) const {
        double total = 0.0;
        for (double s : seconds) total += s;
        for (int s = 0; s < kSteps; ++s) {
            if (calls[s] == 0) continue;
            state.counters[std::string(kStepNames[s]) + "_share"] = total > 0 ? seconds[s] / total : 0.0;
            state.counters[std::string(kStepNames[s]) + "_allocs/call"] =
                static_cast<double>(allocations[s]) / static_cast<double>(calls[s]);
        }
        state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
        state.counters["peak_heap_MB"] = heap.peakMB();
        state.counters["peak_rss_MB"] = heap.peakResidentMB();
    }
};

// One move, step by step, as moveSegment makes it.
void timedMove(BenchOptimizer& opt, StepMeter& meter, int start, int end) {
    meter.measure(kLabels, [&] { opt.SampleLabels(start, end); });
    meter.measure(kAngles, [&] { opt.SampleAngles(start, end); });
    meter.measure(kBuild, [&] { opt.BuildStructure(start, end); });
}

void BM_Greedy(benchmark::State& state) {
    const HeapMark heap;
    const int L = static_cast<int>(state.range(0));
    Chain chain(L, kGated);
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
    meter.report(state, moves, heap);
    state.SetComplexityN(L);
}

// The moves of the Metropolis search's main loop: past its first step, as
// there, so segments start where the entropy window puts them. Returns the
// number of moves.
long metropolisMoves(benchmark::State& state, BenchOptimizer& opt, StepMeter& meter) {
    const int L = opt.proteinSize();
    opt.mJumpFactor = 1.0;
    opt.mCurrentSimulationStep = 1;
    double energy = opt.calcEnergy2(opt.assembledResidues(opt.bestStructure()), 0);
    int start = 0, end = L - 1;
    // Both of the assembler's chains take the protein's atoms on their first
    // use; the moves measured after that allocate nothing.
    for (int warm = 0; warm < 200; ++warm) {
        opt.SampleASegment(&start, &end);
        opt.moveSegment(start, end);
        if (opt.countClashes() == 0) opt.assembledResidues(opt.mStructure);
    }
    long moves = 0, scored = 0;
    double reused = 0.0;
    for (auto _ : state) {
        opt.SampleASegment(&start, &end);
        timedMove(opt, meter, start, end);
        ++moves;
        if (meter.measure(kClash, [&] { return opt.countClashes(); }) > 0) continue;
        std::vector<RESIDUE>& residues = meter.measure(kAssembly, [&]() -> std::vector<RESIDUE>& {
            return opt.assembledResidues(opt.mStructure);
        });
        const double next = meter.measure(kEnergy, [&] { return opt.calcEnergy2(residues, start); });
        // The leading residues whose pairs an incremental term took from a kept state.
        int kept = 0;
        for (const auto& term : opt.scoringFunctions()) kept = std::max(kept, term.first->reusedResidues());
        reused += static_cast<double>(kept) / L;
        ++scored;
        if (opt.MCSacceptMove(energy, next, 500.0)) {
            opt.KeepStructure();
            energy = next;
        }
    }
    if (scored > 0 && reused > 0.0) state.counters["reused_residues"] = reused / static_cast<double>(scored);
    return moves;
}

// The Metropolis move at L residues scored by energy; with incremental
// false every term evaluates the whole chain on every move.
void scoredMoves(benchmark::State& state, Energy energy, bool incremental = true) {
    const HeapMark heap;
    const int L = static_cast<int>(state.range(0));
    Chain chain(L, kGated, energy);
    for (const auto& term : chain.opt.scoringFunctions()) term.first->setIncremental(incremental);
    StepMeter meter;
    const long moves = metropolisMoves(state, chain.opt, meter);
    meter.report(state, moves, heap);
    state.SetComplexityN(L);
}

void BM_Metropolis(benchmark::State& state) { scoredMoves(state, kRadius); }

// The Metropolis move scored by every term a key creates.
void BM_EveryTerm(benchmark::State& state) { scoredMoves(state, kEveryTerm); }

// The Metropolis move scored by the fourteen-term full energy.
// incremental 0: every evaluation full, what the incremental evaluation saves.
void BM_FullEnergy(benchmark::State& state) { scoredMoves(state, kFullEnergy, state.range(1) != 0); }
// The same move scored by the full energy as the example ships it.
void BM_ShippedEnergy(benchmark::State& state) { scoredMoves(state, kShippedEnergy); }

// The label draw alone on each model.
void BM_LabelDraw(benchmark::State& state) {
    const HeapMark heap;
    const Model model = static_cast<Model>(state.range(0));
    const int L = static_cast<int>(state.range(1));
    Chain chain(L, model);
    BenchOptimizer& opt = chain.opt;
    opt.mCurrentSimulationStep = 1;
    StepMeter meter;
    int start = 0, end = L - 1;
    long draws = 0;
    for (auto _ : state) {
        opt.SampleASegment(&start, &end);
        meter.measure(kLabels, [&] { opt.SampleLabels(start, end); });
        ++draws;
    }
    meter.report(state, draws, heap);
    state.counters.erase("label_share");
    state.SetLabel(kModelNames[model]);
}

// The example's move at the example's length and settings: the rate a whole
// run of the example is compared with.
void BM_Example(benchmark::State& state) {
    const HeapMark heap;
    Chain chain(static_cast<int>(kExampleSequence.size()), kExample, kExampleEnergy);
    StepMeter meter;
    const long moves = metropolisMoves(state, chain.opt, meter);
    meter.report(state, moves, heap);
}

// ---- a whole run of the example, as a program ----

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

long countLines(const std::string& text, const std::string& prefix) {
    long n = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

// The moves of an annealed Metropolis run from its progress lines: one
// "numClashes=" line per clash-removal move, and the main loop ends at a
// temperature change, one "New temperature: " line per ANNEAL_STEPS moves.
long movesOfRun(const std::string& log, int annealSteps) {
    return countLines(log, "numClashes=") + annealSteps * countLines(log, "New temperature: ");
}

// Wall-clock seconds of running the program with no arguments: loading it and
// the libraries it links (BALL brings Qt, ICU and Boost), then the usage text.
double bareStartSeconds() {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
        execl(TESSARIN_PROGRAM, "tessarin", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ExampleRun(benchmark::State& state) {
    Config exampleConf;
    std::ifstream conf(kExamples + "/tessarin.conf");
    exampleConf.readConfiguration(conf);
    int annealSteps = 100;
    exampleConf.getValue(STR_ANNEAL_STEPS, &annealSteps);
    const std::string out = scratchFolder();
    double moves = 0.0, seconds = 0.0, cpu = 0.0, bare = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        bare += bareStartSeconds();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(kExamples.c_str()) != 0 || !std::freopen((out + "/run.out").c_str(), "w", stdout) ||
                !std::freopen((out + "/run.err").c_str(), "w", stderr))
                _exit(127);
            execl(TESSARIN_PROGRAM, "tessarin", "-r", "1", "-a", "MCMC", "-s", "1", "-f", "tessarin.conf", "-o",
                  out.c_str(), "2sdf", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        cpu += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the example run failed; see its log in the bench scratch folder");
            break;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        moves += static_cast<double>(movesOfRun(slurp(out + "/run.err"), annealSteps));
    }
    if (seconds > 0) state.counters["moves/s"] = moves / seconds;
    // The program's own processor time (user and system) per run.
    state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["moves"] = moves / static_cast<double>(state.iterations());
    // What no run can save: the program's own loading, timed apart.
    state.counters["bare_start_s"] = bare / static_cast<double>(state.iterations());
    removeFolder(out);
}

BENCHMARK(BM_Greedy)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime()->Complexity();
BENCHMARK(BM_Metropolis)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime()->Complexity();
BENCHMARK(BM_EveryTerm)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime()->Complexity();
// A fixed number of moves: the chain grows more compact as the search goes
// on and its moves dearer, so a timed run's average would depend on how fast
// the code is; with the same moves, code before and after a change (whose
// searches run alike) are measured on the same work.
constexpr int kScoredMoves = 3000;
BENCHMARK(BM_FullEnergy)
    ->ArgsProduct({{50, 100, 200, 400}, {1, 0}})
    ->ArgNames({"L", "incremental"})
    ->Iterations(kScoredMoves)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ShippedEnergy)->Arg(100)->Arg(200)->Arg(400)->Iterations(kScoredMoves)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LabelDraw)
    ->ArgsProduct({{kGated, kCrf, kExample}, {50, 100, 200}})
    ->ArgNames({"model", "L"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Example)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ExampleRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The heap and standard error as the program sets them up.
    useHugePageHeap();
    bufferStandardError();
    installGslErrorHandler();
    ensureBallDataPath();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
