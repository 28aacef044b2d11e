/*
 * Reads the synthetic model files into a ModelSpec and computes its log state factors directly, so
 * that a sampler loaded from the same files can be checked against numbers it did not produce.
 * readSpec must take the header first, because label, gate and window counts size everything read
 * after it. States are plain integers that pack the current label with up to two earlier ones;
 * successor, transition and validStates all rely on that packing. The remaining helpers deal with
 * file text and a temporary folder.
 */
#include "SamplerTestUtil.h"

#include "sampler/bCNFSampler.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace samplertest {

std::string dataPath(const std::string& name) { return std::string(TESSARIN_TEST_DATA) + "/sampler/" + name; }

// A path that cannot be opened yields an empty string and no error, so callers notice it only
// through the text they compare or parse.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place and creates the folder, so it needs this
    // writable string, which afterwards holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessarin-sampler-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code reports a failed removal there, where a thrown exception
    // would leave a destructor and end the program.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    const std::string p = path(name);
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is returned.
    std::ofstream(p) << content;
    return p;
}

// The result has window * (width + 1) + 1 entries. With window 5 and t = 0, offsets -2 and -1 fall
// outside, so the first two blocks are all zero, their bias included, and the block of row 0 comes
// third.
std::vector<double> windowFeatures(const std::vector<std::vector<double>>& rows, int t, int window) {
    const int n = static_cast<int>(rows.size());
    std::vector<double> x;
    for (int i = 0; i < window; ++i) {
        const int r = t + i - window / 2;
        const bool inside = r >= 0 && r < n;
        const std::size_t width = rows.empty() ? 0 : rows[0].size();
        for (std::size_t j = 0; j < width; ++j) x.push_back(inside ? rows[r][j] : 0.0);
        x.push_back(inside ? 1.0 : 0.0);
    }
    x.push_back(1.0);
    return x;
}

// Order 2 packs a pair as (previous + 1) * L + current, where a missing previous label counts as
// -1; order 3 packs one label more in the same way. With L = 3 and order 3, state 16 has current 1
// and previous 1, so its successor is ((1 + 1) * 3 + 1 + 1) * 3 + y = 24 + y: the oldest label
// drops out.
int ModelSpec::successor(int s, int y) const {
    const int current = s % L;
    if (order == 2) return (current + 1) * L + y;
    const int previous = s < L ? -1 : (s / L - 1) % L;
    return ((previous + 1) * L + current + 1) * L + y;
}

// Above order 1 a target is reachable only if it is exactly the state g moves to. A bare label
// below L has one way on, from L - 1 to L - 1, whatever its flags; larger states follow their
// flags. The weight depends on the two latest labels only.
double ModelSpec::transition(int g, int target) const {
    if (order == 1) return flags[g][target] ? std::exp(weightT(g, target)) : 0.0;
    const int y = target % L;
    if (successor(g, y) != target) return 0.0;
    const bool exists = (g == L - 1 && y == L - 1) || (g >= L && flags[g][y]);
    return exists ? std::exp(weightT(g % L, y)) : 0.0;
}

std::vector<int> ModelSpec::validStates() const {
    // A state can be the source of one flag and the target of another; the set merges these and
    // gives the ascending order callers are promised.
    std::set<int> valid;
    for (int s = 0; s < states(); ++s)
        for (int y = 0; y < L; ++y)
            if (flags[s][y]) {
                valid.insert(s);
                valid.insert(order == 1 ? y : successor(s, y));
            }
    return {valid.begin(), valid.end()};
}

int ModelSpec::label(const std::string& name) const {
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[i] == name) return i;
    return -1;
}

ModelSpec readSpec(int order) {
    ModelSpec spec;
    spec.order = order;
    const std::string stem = dataPath("order" + std::to_string(order));

    std::istringstream weights(readFile(stem + ".weights"));
    std::string line;
    // At most seven header lines are taken, in whatever order, and keys not listed are skipped.
    // The stream then stands at the first weight.
    for (int i = 0; i < 7 && std::getline(weights, line); ++i) {
        std::istringstream fields(line);
        std::string key;
        int value = 0;
        fields >> key >> value;
        if (key == "num_gates:") spec.G = value;
        if (key == "window_size:") spec.W = value;
        if (key == "dim_features:") spec.DF = value;
        if (key == "num_labels:") spec.L = value;
        if (key == "dim_one_pos:") spec.D = value;
    }
    for (double x; weights >> x;) spec.w.push_back(x);

    std::istringstream labels(readFile(stem + ".labels"));
    std::string word;
    int count = 0;
    labels >> word >> count;
    spec.names.resize(count);
    for (int i = 0; i < count; ++i) {
        int index = 0;
        labels >> index;
        // Names are stored by the index written beside them, so the order of lines in the file
        // does not matter.
        labels >> spec.names[index];
    }
    // states() depends on L and order, so this size is right only after the header has been read.
    spec.flags.assign(spec.states(), std::vector<int>(spec.L, 0));
    for (auto& row : spec.flags)
        for (int& f : row) labels >> f;

    std::istringstream pretag(readFile(stem + ".pretag"));
    pretag >> spec.n;
    // dim_one_pos counts the bias, which the file does not hold, hence one column fewer;
    // windowFeatures adds it back.
    spec.rows.assign(spec.n, std::vector<double>(spec.D - 1, 0.0));
    for (auto& row : spec.rows)
        for (double& x : row) pretag >> x;

    // Gates over the window of residue rows (with their bias 1; rows outside
    // the chain are all zero), then the per-label sums.
    const int gateStart = (spec.L + 1) * spec.L;
    // The weights lie in three blocks: transitions, gate weights per label, feature weights per
    // gate. With L = 3 and G = 2 the transitions fill 0 to 11, the gate weights 12 to 17, and
    // features start at 18.
    const int featureStart = gateStart + spec.L * spec.G;
    spec.v.assign(spec.n, std::vector<double>(spec.L, 0.0));
    for (int t = 0; t < spec.n; ++t) {
        const std::vector<double> x = windowFeatures(spec.rows, t, spec.W);
        for (int y = 0; y < spec.L; ++y) {
            double sum = 0;
            for (int k = 0; k < spec.G; ++k) {
                double a = 0;
                // x has W * D + 1 entries, so DF must not exceed that. The sum a goes through the
                // logistic function before the label's gate weight scales it.
                for (int j = 0; j < spec.DF; ++j) a += spec.w[featureStart + spec.DF * k + j] * x[j];
                sum += spec.w[gateStart + spec.G * y + k] / (1.0 + std::exp(-a));
            }
            spec.v[t][y] = sum;
        }
    }
    return spec;
}

std::unique_ptr<bCNFSampler> loadFixture(int order) {
    auto sampler = std::make_unique<bCNFSampler>();
    const std::string stem = dataPath("order" + std::to_string(order));
    sampler->Initialize4Sampler(stem + ".weights", stem + ".labels", stem + ".pretag", order);
    return sampler;
}

}  // namespace samplertest
