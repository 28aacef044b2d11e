// SimPDB: the Cα coordinates of the first chain of the first model of a PDB
// file (chains 'A', 'C' or blank, up to the first TER or ENDMDL record), as a
// flat array of (x, y, z) triples in file order.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class SimPDB {
public:
    // Reads the named file; a file that cannot be opened ends the run
    // ("Can not find protein file <name>", status 1).
    explicit SimPDB(const std::string& aFileName);
    // Reads from a stream; source names it in messages.
    SimPDB(std::istream& in, const std::string& source);

    const std::string& getProteinFileName() const { return mProteinFileName; }
    int getNumResidue() const { return mNumResidue; }
    // 3 * getNumResidue() values: x, y, z of each Cα.
    const std::vector<double>& getCAlpha() const { return mCAlpha; }

    // The text with every blank removed, converted as by atof / atoi.
    static double toFloat(const std::string& aString);
    static int toInt(const std::string& aString);

private:
    void read();
    void read(std::istream& in);

    std::string mProteinFileName;
    int mNumResidue = 0;
    std::vector<double> mCAlpha;
};
