// OsselAtom: one atom of the all-atom protein model: its position, whether
// the position is known, its template type, its bonded neighbours and its
// internal coordinates; and the internal-coordinate geometry that places an
// atom from a bond length, a bond angle and a torsion or second bond angle
// (the Z-matrix conventions of TINKER's xyzatm: Ponder, TINKER molecular
// modeling package).
#pragma once

#include <string>
#include <vector>

// Degrees per radian.
extern const double radian;

// Positions are three doubles in ångström, angles in degrees.
void xdiff(const double* a, const double* b, double* out);
double distance2(const double* a, const double* b);
// The bond angle a-b-c; 0 when a or c coincides with b.
double angle(const double* a, const double* b, const double* c);
// The torsion a-b-c-d in (-180, 180] (sign of the IUPAC convention); 0 when
// three of the points are collinear or two coincide.
double torsion(const double* a, const double* b, const double* c, const double* d);
// Places xi from the references xa, xb, xc (null for absent, from the last
// on): the bond length ag[0] to xa, the bond angle ag[1] at xa towards xb,
// and with chiral 0 the torsion ag[2] xi-xa-xb-xc, with chiral +1 or -1 the
// second bond angle ag[2] at xa towards xc on the side the sign chooses
// (+1: where the torsion xi-xa-xb-xc is negative). Without xa the atom goes to
// the origin, without xb along +z from xa. False (xi unchanged, one line on
// standard error for the three-reference forms) when the references are
// collinear or coincide.
bool xyzatm(double* xi, const double* xa, const double* xb, const double* xc, const double* ag, int chiral);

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

    // Places the atom from its internal coordinates, its references taken
    // from atoms. False, changing nothing, when a reference is unfilled; a
    // degenerate placement leaves the atom unfilled.
    bool xyzatm1(const std::vector<OsselAtom>& atoms);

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
