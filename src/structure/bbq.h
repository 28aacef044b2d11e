// BBQ: N, C, O and Cβ of every residue from a Cα trace, by looking binned Cα
// quadrilaterals up in a fragment table. Follows Gront, Kmiecik & Kolinski,
// "Backbone building from quadrilaterals", J. Comput. Chem. 28:1593-1597 (2007).
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <string>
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

    // Entries of dir whose names contain arg, appended to files; false when
    // none (or the directory cannot be opened).
    static bool lookup(std::vector<std::string>& files, const std::string& dir,
                       const std::string& arg);

    int size() const { return nPts; }
    const std::string& database() const { return mDatabase; }
    // The table record a key resolves to, or null when the key has none.
    const RESIDUE* entry(int key) const;

private:
    void read(std::istream& in, const std::string& source, bool opened);
    void buildTree();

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

    std::vector<RESIDUE> table;    // one fragment per record, in file order
    std::vector<int> table_index;  // key -> record; -1 where no record
    std::array<ATOM, 3> versor;    // rows e0, e1, e2 of the local frame
    std::array<ATOM, 3> versor_t;  // its transpose
    std::string mDatabase;

    // Scratch of generate, kept so a rebuild does not allocate.
    std::vector<char> mPlaced;
    std::vector<std::array<double, 3>> mNextN;
};
