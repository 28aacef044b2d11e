// BBQ: N, C, O and Cβ of every residue from a Cα trace, by looking binned Cα
// quadrilaterals up in a fragment table. Follows Gront, Kmiecik & Kolinski,
// "Backbone building from quadrilaterals", J. Comput. Chem. 28:1593-1597 (2007).
#pragma once

#include <array>
#include <cstdlib>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Residue.h"

class ANNkd_tree;

// Four consecutive Cα (s0, s1, s2, s3); the residue being completed is s1.
typedef std::array<ATOM, 4> Quadrilateral;

class BBQ {
public:
    static constexpr int maxPts = 6000;      // records the table can hold
    static constexpr int maxKey = 700000;    // keys are below this
    static constexpr double binWidth = 0.2;  // Å per distance bin

    // Reads "BBQ.dat" from a path. A missing or empty table is reported on
    // standard error at once; generate() on it then ends the run.
    explicit BBQ(const std::string& database);
    // Reads the table from a stream; source names it in messages.
    BBQ(std::istream& in, const std::string& source);
    ~BBQ();
    BBQ(const BBQ&) = delete;
    BBQ& operator=(const BBQ&) = delete;

    // Places C, O, CB and the following residue's N of every residue from the
    // table, moves each N onto its own residue, drops N of residue 0 and CB of
    // glycines. Cα never move. A residue whose quadrilateral or frame cannot
    // be built (chain shorter than 3, missing or coinciding Cα) keeps no C, O
    // or CB and gives its successor no N: absent atoms rather than garbage.
    // Throws FatalError (status 1) when the table holds no records.
    void generate(std::vector<RESIDUE>& backbone);

    // Distance of two atoms; the general atom distance of the scoring terms.
    static double dist(ATOM a, ATOM b);
    static double innerProduct(const ATOM& a, const ATOM& b);
    // a × b as a nameless atom with res_idx = idx = -1.
    static ATOM crossProduct(const ATOM& a, const ATOM& b);
    // Scales a to unit length; false (a unchanged) for a zero-length or
    // non-finite vector.
    static bool normalize(ATOM& a);

    // Packs the bins (x from R24, y from R13, signed z from R14) into a key.
    static int key(int x, int y, int z);
    // Unpacks a key; false for keys outside [0, maxKey) or whose bins lie
    // outside 20..83 (x, y) and 20..120 or -62..-20 (z).
    static bool decodeKey(int key, int& x, int& y, int& z);
    // r / 0.2 truncated toward zero, kept as a double.
    static double bin(double r);

    // Key of the table record nearest to the quadrilateral's bins; -1 when
    // its distances are not finite.
    int calc_index(const Quadrilateral& seg);
    // Sets the local frame from seg[0..2]; false when the Cα coincide or are
    // collinear, leaving the previous frame in place.
    bool buildLCS(const Quadrilateral& seg);
    // p.x e0 + p.y e1 + p.z e2 of the current frame, named like p.
    ATOM calc_global_position(const ATOM& p) const;
    // The quadrilateral of residue pos, with virtual Cα beyond the chain ends.
    // False when the chain has fewer than 3 residues or a needed Cα is absent.
    static bool getSeg(Quadrilateral& seg, int pos, const std::vector<RESIDUE>& backbone);

    // ---- placement without atom records, for the incremental assembly ----
    typedef std::array<double, 3> Point;
    // C, O and CB of a residue and the N of the one that follows it.
    struct Placement {
        Point C, O, CB, nextN;
    };
    // The placement generate() gives the residue at s[1] of the quadrilateral
    // s, with the same arithmetic; false where generate() leaves the residue
    // unplaced. The nearest record of each bin triple is remembered, so a
    // quadrilateral seen before costs no tree search.
    bool place(const Point (&s)[4], Placement& out);

    // Entries of dir whose names contain arg, appended to files; false when
    // none (or the directory cannot be opened).
    static bool lookup(std::vector<std::string>& files, const std::string& dir,
                       const std::string& arg);

    int size() const { return nPts; }
    // Nearest-record searches of the tree so far (each allocates inside ANN).
    long long treeSearches() const { return mTreeSearches; }
    const std::string& database() const { return mDatabase; }
    // The table record a key resolves to (its key in seq, its count in freq,
    // atoms CA at the origin, C, O, CB and the next residue's N in the local
    // frame), or nothing when the key has none.
    std::optional<RESIDUE> entry(int key) const;

private:
    void read(std::istream& in, const std::string& source, bool opened);
    // Fills mRecordOfKey from mKeys.
    void indexKeys();
    void buildTree();
    // Throws FatalError (status 1) when the table holds no records.
    void requireRecords() const;
    // Record of the table point nearest to the bins (x, y, z) by tree search.
    int searchNearest(double x, double y, double z);
    // The same, looking the record at the bins themselves up first.
    int exactOrNearest(double x, double y, double z);
    // The same, remembered per bin triple inside the range chains reach.
    int nearestRecord(double x, double y, double z);

    struct PointsDeleter {
        void operator()(double** pts) const;
    };
    struct PointDeleter {
        void operator()(double* pt) const;
    };

    int nPts = 0;
    std::unique_ptr<double*[], PointsDeleter> dataPts;  // maxPts points of dim
    std::unique_ptr<double[], PointDeleter> queryPt;
    std::array<int, 1> nnIdx{};
    std::array<double, 1> dists{};
    std::unique_ptr<ANNkd_tree> kdTree;  // references dataPts
    static constexpr int k = 1;
    static constexpr int dim = 3;
    static constexpr double eps = 0.0;

    struct FreeDeleter {
        void operator()(int* p) const { std::free(p); }
    };
    // Record of a key, -1 where none.
    int recordOf(int key) const;

    // Per record, in file order: its key and count; its local C, O, CB and
    // next N are in mLocal.
    std::vector<int> mKeys;
    std::vector<int> mCounts;
    // (key, record) by key, the last record of a key that repeats: a few
    // thousand records spread over 700,000 keys, so a table by key would
    // touch (and zero) nearly 3 MB to hold them.
    std::vector<std::pair<int, int>> mRecordOfKey;
    std::array<ATOM, 3> versor;    // rows e0, e1, e2 of the local frame
    std::array<ATOM, 3> versor_t;  // its transpose
    std::string mDatabase;

    // Scratch of generate, kept so a rebuild does not allocate.
    std::vector<char> mPlaced;
    std::vector<std::array<double, 3>> mNextN;

    // Local C, O, CB and next N of every record, in that order, read once
    // so that placing a fragment looks no atom up by name.
    std::vector<std::array<Point, 4>> mLocal;
    // Nearest record + 1 per bin triple (x in [0, 64), y in [0, 40), z in
    // [-64, 64)): 0 until first asked. In any chain of 3.8 Å bonds the Cα of
    // i and i+2 lie at most 7.6 Å (bin 38) apart, i and i+3 at most 11.4 Å
    // (bin 57); the last residue's R24 reaches a virtual Cα beyond the end,
    // up to 11.4 Å. Bins outside go to the tree.
    static constexpr int kCacheX = 64;
    static constexpr int kCacheY = 40;
    static constexpr int kCacheZ = 128;
    std::unique_ptr<int[], FreeDeleter> mNearest;
    long long mTreeSearches = 0;
};
