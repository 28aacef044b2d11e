// OsselAtom: one atom of the all-atom protein model: its position, whether
// the position is known, its template type, its bonded neighbours and its
// internal coordinates.
#pragma once

#include <string>
#include <vector>

// Reads three numbers from the text into xyz; false unless all three are
// finite (xyz may then hold part of them).
bool parseXyz(const char* text, double* xyz);

class OsselAtom {
public:
    OsselAtom() = default;
    OsselAtom(int is, int it, std::string an) : mType(it), mAseq(is), mName(std::move(an)) {}

    // Inserts ia into the ascending neighbour list; a bond given twice is fatal.
    void addneib(int ia);
    void clearNeib() { mIneib.clear(); }

    void setname(const std::string& name, int type) {
        mName = name;
        mType = type;
    }
    void settype(int type) { mType = type; }
    void setx(double x, double y, double z) {
        mX[0] = x;
        mX[1] = y;
        mX[2] = z;
    }
    void setx(const double* x) { setx(x[0], x[1], x[2]); }
    // Reads x, y and z from the text; false (position unchanged) unless all
    // three are finite numbers.
    bool setx(const char* text);
    void setfilled(bool filled) { mFilled = filled; }
    void setint(const int* iz) {
        for (int k = 0; k < 4; ++k) mIz[k] = iz[k];
    }
    void setzcrd(const double* ag) {
        for (int k = 0; k < 3; ++k) mAg[k] = ag[k];
    }

    const double* getx() const { return mX; }
    const std::string& getname() const { return mName; }
    int gettype() const { return mType; }
    int getaseq() const { return mAseq; }
    const std::vector<int>& getineib() const { return mIneib; }
    const int* getint() const { return mIz; }
    const double* getzcrd() const { return mAg; }
    bool filled() const { return mFilled; }

private:
    bool mFilled = false;
    double mX[3] = {0.0, 0.0, 0.0};
    int mType = -1;   // template atom type; -1 when no template supplied the atom
    int mAseq = 0;    // index in the protein when created
    std::string mName;
    std::vector<int> mIneib;
    // Internal coordinates: bond, angle and torsion (or second angle)
    // references, the last entry the chirality flag; lengths and angles.
    int mIz[4] = {-1, -1, -1, 0};
    double mAg[3] = {0.0, 0.0, 0.0};
};
