// An atom-pair energy table of the DOPE family (Shen & Sali, "Statistical
// potential for assessment and prediction of protein structures", Protein
// Sci. 15:2507-2524, 2006): energies by residue name, atom name and 0.5 Å
// distance bin, read from a table file.
//
// Residue and atom names get codes in order of first appearance in the file.
// Energies are stored for the (residue, atom) kinds the file names rather
// than densely for every code (the dense layout takes 131 MB per table), so
// a lookup goes through the kind of each atom: resolve names to kinds once,
// then look pairs up by kind.
#pragma once

#include "common/DoubleBuffer.h"
#include "potentials/dope/PackedBins.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DopeTable {
public:
    static constexpr int kResidueRoom = 20;

    // A table without names: every lookup gives 0.
    explicit DopeTable(int nBins = 30, int atomRoom = 37);

    // Reads a table file's records (four names, then nBins values; line
    // breaks mean nothing). With symmetric set, a record whose first residue
    // code is below the second also fills the swapped entry. A record naming
    // more residues or atoms than the table has room for is skipped, with one
    // warning for the file. A file that falls short of its records (none at
    // all, one cut short, a value that is not a finite number, or no line end
    // after the last value) gives the table without names, as a file that
    // cannot be opened does, with one warning naming file and line; usable,
    // when given, says whether the table is the file's. Messages go to log.
    static std::shared_ptr<DopeTable> read(std::istream& in, const std::string& source, int nBins, bool symmetric,
                                           int atomRoom, std::ostream& log, bool* usable = nullptr);
    // The file form, shared between every reader of the same file with the
    // same options, packed when asked. A file that cannot be opened gives an
    // empty table and one warning; a usable one closes with "Successfully
    // read file: ".
    // origin follows "cannot open the DOPE table file" in that warning.
    static std::shared_ptr<const DopeTable> load(const std::string& path, int nBins, bool symmetric, int atomRoom,
                                                 std::ostream& log, bool packed = false,
                                                 const std::string& origin = "");

    int nBins() const { return mBins; }
    int atomRoom() const { return mAtomRoom; }
    // Codes in order of first appearance; -1 for a name the file never gave.
    int residueCode(const std::string& name) const;
    int atomCode(const std::string& name) const;
    int residueCount() const { return static_cast<int>(mResidues.size()); }
    int atomCount() const { return static_cast<int>(mAtoms.size()); }
    // The names in code order.
    std::vector<std::string> residueNames() const { return namesInCodeOrder(mResidues); }
    std::vector<std::string> atomNames() const { return namesInCodeOrder(mAtoms); }

    // The kind of an atom: -1 when the file holds no energy for the pair of names.
    int kind(const std::string& residue, const std::string& atom) const {
        return kind(residueCode(residue), atom);
    }
    int kind(int residueCode, const std::string& atom) const;
    // The energy of two atoms of the given kinds at distance d (ångström),
    // bin b standing for 0.25 + 0.5 b: 0 for a kind -1, for d outside
    // (0, cutoff) or not finite, and past the last bin; the value of bin 0
    // below 0.75 Å; otherwise interpolated between the two nearest bin
    // centres, falling toward 0 after the last one.
    double energy(int kind1, int kind2, double d, double cutoff) const {
        if (kind1 < 0 || kind2 < 0) return 0.0;
        return interpolated(energies(kind1, kind2), mBins, d, cutoff);
    }
    // energy(), its bins read from the packed copy of the table where there
    // is one: the same value.
    double packedEnergy(int kind1, int kind2, double d, double cutoff) const {
        if (kind1 < 0 || kind2 < 0) return 0.0;
        if (!mPacked.packed()) return interpolated(energies(kind1, kind2), mBins, d, cutoff);
        return interpolated(mPacked.row(row(kind1, kind2)), mBins, d, cutoff);
    }
    // Below this distance (Å) interpolated() holds bin 0's value; there the
    // value jumps to bin 1's.
    static constexpr double kFirstBinEdge = 0.75;
    // energy()'s interpolation over the nBins bins e (read as e[bin]).
    template <class Bins>
    static double interpolated(const Bins& e, int nBins, double d, double cutoff) {
        if (!(d > 0.0) || !(d < cutoff)) return 0.0;
        const double r = (d - 0.25) * 2.0;
        if (!(r < nBins)) return 0.0;
        const int k = static_cast<int>(r);
        if (k <= 0) return e[0];
        const double t = r - k;
        const double next = k + 1 < nBins ? e[k + 1] : 0.0;
        return e[k] * (1.0 - t) + next * t;
    }

    // The nBins energies of a pair of kinds, both from kind() and not -1.
    const double* energies(int kind1, int kind2) const { return &mEnergy[row(kind1, kind2) * mBins]; }
    // The same bins, packed once pack() is called (the row of a pair of
    // kinds: row(kind1, kind2)); for tables looked up in pair loops.
    void pack() { mPacked = PackedBins(mEnergy.data(), static_cast<std::size_t>(mKinds) * mKinds, mBins); }
    const PackedBins& packed() const { return mPacked; }
    std::size_t row(int kind1, int kind2) const { return static_cast<std::size_t>(kind1) * mKinds + kind2; }

    // Bytes the energies and name maps take.
    std::size_t memoryBytes() const;

private:
    static std::vector<std::string> namesInCodeOrder(const std::map<std::string, int>& codes);
    int enterResidue(const std::string& name);
    int enterAtom(const std::string& name);

    int mBins;
    int mAtomRoom;
    std::map<std::string, int> mResidues;
    std::map<std::string, int> mAtoms;
    std::vector<int> mKindOf;  // [residue code * atomRoom + atom code] -> kind or -1
    int mKinds = 0;
    DoubleBuffer mEnergy;  // [kind1][kind2][bin]
    PackedBins mPacked;    // the same, once packed
};
