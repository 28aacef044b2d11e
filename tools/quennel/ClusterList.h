// Decoy cluster lists from a decoy-clustering tool's pairwise score matrix:
// for each cluster centre, the decoys whose score against it is above a
// cutoff, written to "res.L1", "res.L2", ... in centre order.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Decoy ids index the matrix and lie in 0 .. kClusterIds - 1.
constexpr int kClusterIds = 13000;

// The decoys and scores of a cluster matrix file. Only the cells the file
// gives are stored: a dense 13,000 x 13,000 matrix of doubles is 1.35 GB.
class ClusterMatrix {
public:
    struct Decoy {
        std::string name;
        int id;
    };

    // Decoy lines ("PDB  :", id in columns 8-13, name from column 16) and
    // score lines ("MS :  ", ids in columns 5-10 and 12-17, value in 18-23);
    // other lines are ignored. A field that is not a number, or an id
    // outside 0 .. 12999, or a NUL byte is fatal, naming the file and line.
    void read(std::istream& in, const std::string& source);

    // The score of cell (row, col); 0 where the file gave none. The cell
    // (col, row) is another cell.
    double at(int row, int col) const;

    const std::vector<Decoy>& decoys() const { return mDecoys; }

private:
    std::vector<Decoy> mDecoys;
    std::unordered_map<std::uint64_t, double> mCells;
};

// Centre names: every line of 2 characters or more. A NUL byte is fatal,
// naming source and line.
std::vector<std::string> readCentres(std::istream& in, const std::string& source);

// Writes one list per centre into the working directory ("res.L" + k): each decoy, in
// matrix-file order, whose cell (centre id, decoy id) is above cutoff, as
// its name, a blank and the value. A centre that names no decoy gets a
// warning and an empty list. Unreadable input or an output file that cannot
// be created is fatal.
void GenerateClusterList(const std::string& matrixPath, const std::string& centrePath, double cutoff,
                         std::ostream& err);
