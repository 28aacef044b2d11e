/*
 * Turns an atom-kind file and a file of observed counts into energy tables, and scores molecules
 * with them. Init reads the kinds first, since their number fixes the layout of the count file,
 * then converts the counts to energies and keeps the result as a const table shared between
 * objects. Scoring prepares the molecule, which changes it, and lets it accumulate four sums
 * against the table; the coefficients weight those sums only at the end. Table files that are
 * missing or end early stop the run, while the coefficient file is optional.
 */
#include "potentials/dDFIRE.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/PotentialSettings.h"
#include "common/TableCache.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"
#include "common/TableDamage.h"
#include "potentials/molecule.h"
#include "potentials/restype.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

constexpr int kBins = dDFIRETables::kDistanceBins;
constexpr int kAngles = dDFIRETables::kAngleBins;

// The lines of one table file, counted for messages; running out of lines
// where the layout needs one is fatal. The layout of the count file follows
// the kinds of the atom-type file, so its messages name that file too.
class TableLines {
public:
    TableLines(std::istream& in, const std::string& source, std::string layout = "")
        : mIn(in), mSource(source), mLayout(std::move(layout)) {}

    bool next(std::string& line) {
        if (!readLine(mIn, line)) return false;
        ++mLineNo;
        return true;
    }
    std::string need(const std::string& what) {
        std::string line;
        // The missing part is named in the message, so a count file that ends early tells which
        // block it stopped in.
        if (!next(line)) failInput(mSource, "ends before " + what + mLayout);
        return line;
    }
    // The blank-separated numbers of the line just read.
    const std::vector<double>& numbers(const std::string& line) {
        // The buffer is reused, so the returned reference holds the numbers of one line only until
        // the next call.
        mValues.clear();
        const strtokenizer tokens(line, " \t");
        for (int k = 0; k < tokens.count_tokens(); ++k) {
            const std::string t = tokens.token(k);
            double v = 0.0;
            if (!parseDouble(t, v)) fail(tabledamage::quoted(t) + " is not a count");
            mValues.push_back(v);
        }
        return mValues;
    }
    [[noreturn]] void fail(const std::string& what) const {
        // mLineNo is the last line read, so a fault has to be reported before another line is
        // fetched.
        failInput(mSource + ":" + std::to_string(mLineNo), what + mLayout);
    }

private:
    std::istream& mIn;
    // Held by reference: the source string has to outlive this object.
    const std::string& mSource;
    const std::string mLayout;
    int mLineNo = 0;
    std::vector<double> mValues;
};

// -ert ln(count / expected), at most epen1; an empty count gives epen1.
double countEnergy(double count, double expected, double ert, double epen1) {
    // Written as negated comparisons so that a NaN also takes the epen1 branch and never reaches
    // the logarithm.
    if (!(count > 0.0) || !(expected > 0.0)) return epen1;
    // With ert = 0.01, 20 counts against 10 expected give about -0.0069 and 1 against 10 about
    // 0.023. A cap of 0.1 is reached only when the ratio falls below e^-10.
    const double e = -ert * std::log(count / expected);
    return e > epen1 ? epen1 : e;
}

// Orientation energies from counts: np rows of nk columns of kAngles cosine
// bins per distance bin. In the symmetric mode row p and column k name the
// same polar kinds, and only p >= k is read from counts.
std::vector<double> initEag(TableLines& lines, int nk, int np, bool symmetric, double ert, double epen1,
                            double epen2) {
    // Offset of the first of kAngles consecutive cosine bins; initEobs repeats this formula when
    // it copies the result, so the two must change together.
    auto at = [&](int p, int k, int i) { return ((std::size_t(p) * nk + k) * kBins + i) * kAngles; };
    std::vector<double> eag(std::size_t(np) * nk * kBins * kAngles, 0.0);
    // The file runs by distance bin, then row, then column, while the array keeps the distance
    // bins of one (p, k) pair together; hence the scattered copies.
    for (int i = 0; i < kBins; ++i) {
        lines.need("the header of orientation distance bin " + std::to_string(i));
        for (int p = 0; p < np; ++p) {
            const std::vector<double>& v =
                lines.numbers(lines.need("row " + std::to_string(p) + " of orientation distance bin " + std::to_string(i)));
            // Fatal, because the copies below read exactly nk * kAngles values from the row.
            if (static_cast<int>(v.size()) != nk * kAngles)
                lines.fail("expected " + std::to_string(nk * kAngles) + " counts, found " + std::to_string(v.size()));
            for (int k = 0; k < nk; ++k)
                std::copy(&v[std::size_t(k) * kAngles], &v[std::size_t(k) * kAngles] + kAngles, &eag[at(p, k, i)]);
        }
    }
    for (int i = 0; i < kBins; ++i)
        for (int p = 0; p < np; ++p)
            for (int k = 0; k < nk && (!symmetric || k <= p); ++k) {
                // Counts are replaced by energies in place. In the symmetric mode the mirrored
                // write goes to row k, which is already finished when k < p, so no count still
                // needed is lost.
                double* cell = &eag[at(p, k, i)];
                // The expected count is the mean over the cosine bins: equal counts give 0, and a
                // cell without counts gets epen1 cut to epen2, 0.02 with the default bounds.
                double mean = 0.0;
                for (int a = 0; a < kAngles; ++a) mean += cell[a];
                mean /= kAngles;
                for (int a = 0; a < kAngles; ++a) cell[a] = std::min(countEnergy(cell[a], mean, ert, epen1), epen2);
                if (symmetric) std::copy(cell, cell + kAngles, &eag[at(k, p, i)]);
            }
    return eag;
}

}  // namespace

// An empty table stands in until Init or setTables, so tables() has an object to refer to from the
// start.
dDFIRE::dDFIRE() {
    dDFIRETables empty;
    empty.resize(0, 0);
    mTables = std::make_shared<const dDFIRETables>(std::move(empty));
}

void dDFIRE::Init(bool bsym_, bool bag_) {
    bsym = bsym_;
    bag = bag_;
    const std::string kindsPath = datadir + "amino.dat", countsPath = datadir + "dfire.1";
    // One load per process for the same files and reading options.
    const std::string key = tableKey(countsPath, tableKey(kindsPath, "") + (bsym ? " bsym" : "") + (bag ? " bag" : ""));
    mTables = sharedTable<dDFIRETables>(key, [&] {
        auto open = [](const std::string& path) {
            std::ifstream in = openInputFile(path);
            if (!in) {
                std::fprintf(stderr, "Warning, Fail to open file: %s\n", path.c_str());
                failInput(path, "the dDFIRE term cannot run without this table");
            }
            return in;
        };
        dDFIRETables t;
        std::ifstream kinds = open(kindsPath);
        // Must precede initEobs, which takes the row and column counts of its whole layout from t.
        rdpolar(kinds, kindsPath, t);
        // Without a kind the count file's layout is empty: every energy
        // would be 0 and every line of it a mismatch.
        if (t.nkind == 0) failInput(kindsPath, "defines no atom kind; the dDFIRE term cannot run without one");
        std::ifstream counts = open(countsPath);
        initEobs(counts, countsPath, t, kindsPath);
        return std::make_shared<const dDFIRETables>(std::move(t));
    });
    // Copied from the table and not left to rdpolar, because a table that is already loaded is
    // reused without running the readers.
    const dDFIRETables& t = *mTables;
    nkind = t.nkind;
    npolar = t.npolar;
    aa_plane = t.planes;
    nplane = static_cast<int>(aa_plane.size());
    // Read for each object, outside the shared table: the coefficients weight finished sums and do
    // not enter the stored energies.
    ReadConfigFile(datadir + "dDFIRE.cfg");
}

void dDFIRE::rdpolar(std::istream& in, const std::string& source, dDFIRETables& t) {
    std::cerr << "Init dDFIRE: reading " << source << std::endl;
    initPRtypes0(0);
    TableLines lines(in, source);
    std::string line;
    lines.next(line);  // a title
    nkind = npolar = 0;
    // The first END closes the atom section; the plane loop further down continues on the same
    // stream up to the next END.
    while (lines.next(line) && line.compare(0, 3, "END") != 0) {
        if (line.compare(0, 5, "ATOM ") != 0) continue;
        // The cut at 4 leaves the blank after the tag in place, and the tokens are then residue,
        // atom, continuation flag and polar flag.
        const strtokenizer tokens(line.substr(4), " \t");
        int continuation = 0, polar = 0;
        if (tokens.count_tokens() < 4 || !parseInt(tokens.token(2), continuation) || !parseInt(tokens.token(3), polar)) {
            std::cerr << source << ": \"" << line << "\": expected residue, atom and two flags; line skipped"
                      << std::endl;
            continue;
        }
        const int type = defineAtype(tokens.token(0), tokens.token(1));
        if (type < 0) continue;
        if (continuation != 0 && nkind == 0) {
            std::cerr << source << ": \"" << line << "\" continues a kind before any kind was opened; line skipped"
                      << std::endl;
            continue;
        }
        // A zero continuation flag opens a kind, any other value joins the current one. Flags (0,
        // 1), (1, 1), (0, 0) give kinds 0, 0, 1 and polar numbers 0, 0, -1. Polar kinds are
        // counted only where a kind opens.
        if (continuation == 0) {
            ++nkind;
            if (polar > 0) ++npolar;
        }
        t.iskind[type] = nkind - 1;
        t.ispolar[type] = polar >= 1 ? npolar - 1 : -1;
    }
    t.planes.clear();
    while (lines.next(line) && line.compare(0, 3, "END") != 0) {
        if (line.compare(0, 4, "PLN ") != 0) continue;
        const strtokenizer tokens(line.substr(4), " \t");
        t.planes.push_back({tokens.token(0), tokens.token(1), tokens.token(2), tokens.token(3)});
    }
    aa_plane = t.planes;
    nplane = static_cast<int>(aa_plane.size());
    // Both counts are final only here, and initEobs needs the energy arrays sized before it writes
    // to them.
    t.resize(nkind, npolar);
    std::fprintf(stderr, "nkind: %d; npolar: %d; nplane: %d\n", nkind, npolar, nplane);
}

void dDFIRE::initEobs(std::istream& in, const std::string& source, dDFIRETables& t,
                      const std::string& kindsSource) const {
    std::cerr << source << std::endl;
    const int nk = t.nkind;
    TableLines lines(in, source,
                     " (a layout of " + std::to_string(nk) + " atom kinds, " + std::to_string(t.npolar) +
                         " of them polar, from " + kindsSource + ")");
    // Flat position of distance bin i for the ordered pair (a, b); the bins of one pair lie side
    // by side.
    auto n = [nk](int a, int b, int i) { return (std::size_t(a) * nk + b) * kBins + i; };
    std::vector<double> N(std::size_t(nk) * nk * kBins, 0.0);
    for (int i = 0; i < kBins; ++i) {
        const std::string header = lines.need("the header of distance bin " + std::to_string(i));
        // A count row found where a header is due shows that the file has more or fewer rows than
        // the kinds call for, so reading stops before counts reach the wrong pairs.
        if (header.find(':') == std::string::npos) lines.fail("Error, " + header);
        for (int a = 0; a < nk; ++a) {
            const std::string line = lines.need("kind " + std::to_string(a) + " of distance bin " + std::to_string(i));
            const std::vector<double>& v = lines.numbers(line);
            // A row of the wrong width is only reported here: missing columns stay 0 and surplus
            // ones are ignored. The orientation blocks treat the same mismatch as fatal.
            if (static_cast<int>(v.size()) != nk) std::cerr << "Nobs:" << line << std::endl;
            for (int b = 0; b < nk && b < static_cast<int>(v.size()); ++b) N[n(a, b, i)] = v[b];
        }
    }
    // The reference block is read for its layout; its counts are not used.
    lines.need("the header of the reference counts");
    for (int i = 0; i < kBins; ++i) {
        const std::string line = lines.need("reference counts of distance bin " + std::to_string(i));
        if (static_cast<int>(lines.numbers(line).size()) != nk) std::cerr << "Nobs0:" << line << std::endl;
    }
    // Starting b at a + 1 visits each unordered pair once and leaves the diagonal as read. Counts
    // of 3 for (0, 1) and 5 for (1, 0) become 8 in both places.
    if (bsym)
        for (int i = 0; i < kBins; ++i)
            for (int a = 0; a < nk; ++a)
                for (int b = a + 1; b < nk; ++b) N[n(a, b, i)] = N[n(b, a, i)] = N[n(a, b, i)] + N[n(b, a, i)];
    // Expected counts grow as (r / r_last)^1.61 from the last bin's count.
    int noReference = 0;
    for (int a = 0; a < nk; ++a)
        for (int b = 0; b < nk; ++b) {
            // This count sets the scale for the pair. With 1000 in the last bin, bin 14 expects
            // (14.5 / 29.5)^1.61 * 1000, about 319, so 638 observed there give about -0.0069 at
            // ert = 0.01.
            const double last = N[n(a, b, kBins - 1)];
            for (int i = 0; i < kBins; ++i) {
                const double count = N[n(a, b, i)];
                // The expected count is then 0, and countEnergy returns epen1 however many pairs
                // were observed; they are tallied for one message instead of one per bin.
                if (count > 0.0 && !(last > 0.0)) ++noReference;
                t.distance(a, b, i) =
                    static_cast<float>(countEnergy(count, std::pow((i + 0.5) / 29.5, 1.61) * last, ert, epen1));
            }
        }
    if (noReference > 0)
        std::cerr << source << ": " << noReference << " distance counts of kind pairs without a count in the last bin"
                  << " take the empty-count energy " << epen1 << std::endl;
    // The orientation blocks follow the distance counts in the stream, so stopping here leaves
    // them unread.
    if (!bag) return;
    lines.need("the header of the polar-atom orientation counts");
    // Rows are polar kinds and columns all kinds. This call and the next consume the same stream,
    // so their order is the order of the blocks in the file.
    const std::vector<double> av = initEag(lines, nk, t.npolar, false, ert, epen1, epen2);
    lines.need("the header of the polar-polar orientation counts");
    const std::vector<double> vv = initEag(lines, t.npolar, t.npolar, true, ert, epen1, epen2);
    // Copies the two double arrays into the table as floats; the strides differ, nk columns per
    // row for av and npolar for vv.
    for (int p = 0; p < t.npolar; ++p)
        for (int i = 0; i < kBins; ++i) {
            for (int k = 0; k < nk; ++k)
                for (int a = 0; a < kAngles; ++a)
                    t.av(p, k, i)[a] = static_cast<float>(av[((std::size_t(p) * nk + k) * kBins + i) * kAngles + a]);
            for (int q = 0; q < t.npolar; ++q)
                for (int a = 0; a < kAngles; ++a)
                    t.vv(p, q, i)[a] =
                        static_cast<float>(vv[((std::size_t(p) * t.npolar + q) * kBins + i) * kAngles + a]);
        }
}

void dDFIRE::prepare(OsselMolecule& mol) const {
    mol.initneib();
    mol.nsym = 1;
    mol.initcrd();
    mol.initcrd(0, 0, 0, 0);
    mol.buildvec(*mTables);
    // Taken after buildvec, so the first partners get the direction vectors built for this call
    // and not those of an earlier one.
    mol.xvec0 = mol.xvec1;
    mol.chID = mol.chainID.empty() ? ' ' : mol.chainID[0];
}

void dDFIRE::CalcEnergies(OsselMolecule& mol, int start, double* E) const {
    prepare(mol);
    // Cleared first, so values left in the caller's array cannot enter the sums; score1 is given
    // slot 0 and score2 the slots from 1 on.
    for (int k = 0; k < 4; ++k) E[k] = 0.0;
    mol.score1(E, start, *mTables);
    mol.score2(E + 1, start, *mTables);
}

double dDFIRE::CalcEnergy(OsselMolecule& mol, int start) const {
    double E[4];
    CalcEnergies(mol, start, E);
    // With all three coefficients at 0.5, sums of -10, -2, -1 and 1 give -10 - 1 - 0.5 + 0.5 =
    // -11.
    return E[0] + p_coeff * E[1] + q_coeff * E[2] + pq_coeff * E[3];
}

double dDFIRE::CalcEnergy(const std::string& pdbFile) const {
    OsselMolecule mol(pdbFile);
    double E[4];
    CalcEnergies(mol, 0, E);
    // All four sums are computed, but only the unweighted distance sum is returned, so the
    // coefficients have no effect on this overload.
    return E[0];
}

int dDFIRE::ReadConfigFile(const std::string& path) {
    SettingsKeys keys;
    keys.real("P_COEFFICIENT", p_coeff).real("Q_COEFFICIENT", q_coeff).real("PQ_COEFFICIENT", pq_coeff);
    // The reader's result is dropped and 0 returned either way, so Init goes on with the present
    // coefficients when the file is absent.
    readPotentialSettingsFile(path, keys, kUnstrippedSettings, std::cerr);
    return 0;
}
