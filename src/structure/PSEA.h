// Secondary structure from a Cα trace alone ('H' helix, 'E' strand, 'C' coil):
// windows on the Cα pseudo bond angle tau, the pseudo dihedral alpha and short
// range Cα distances mark helical and extended residues, which grow into
// helices and strands with extension rules at both ends.
// Reference: Labesse, Colloc'h, Pothier & Mornon, CABIOS 13:291-295 (1997) (P-SEA).
//
// Plain records in a doubly linked residue list behind a header record that
// stands for no residue; angles in degrees, distances in Å, single precision;
// 500 marks a value that cannot be computed. Residues are consecutive when
// their num values differ by exactly one. Diagnostics go to standard error,
// the codes of analyse to standard output.
#pragma once

#include <string>
#include <vector>

// An atom as a caller supplies it; only name, x, y, z are taken over.
struct PSEAAtom {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float localize = 0.0f;
    float tfactor = 0.0f;
    short num = 0;
    short ires = 0;
    std::string name;  // atom name
    std::string resn;  // residue name
    char chain = 0;
    char inser = 0;
};

// An atom of a residue, chained through next (prev is not maintained).
struct ResAtom {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ResAtom* next = nullptr;
    ResAtom* prev = nullptr;
    std::string name;
};

// A residue record; it owns its atom list.
struct Residu {
    Residu() = default;
    ~Residu();
    Residu(const Residu&) = delete;
    Residu& operator=(const Residu&) = delete;

    ResAtom* first_atom = nullptr;
    ResAtom* last_atom = nullptr;
    float phi = 0.0f, psi = 0.0f, ome = 0.0f;
    float alpha = 0.0f;  // Cα dihedral i-1, i, i+1, i+2
    float tau = 0.0f;    // Cα angle at i between i-1 and i+1
    float x1 = 0.0f, x2 = 0.0f, x3 = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // geometric centre of the atoms
    float dis15 = 0.0f;  // Cα(i-1) - Cα(i+3)
    float dis14 = 0.0f;  // Cα(i-1) - Cα(i+2)
    float dis13 = 0.0f;  // Cα(i-1) - Cα(i+1)
    float dis12 = 0.0f;  // Cα(i) - Cα(i+1)
    Residu* neighbour[10] = {};
    Residu* prev = nullptr;
    Residu* next = nullptr;
    short nb_neighbours = 0;
    int num = 0;  // sequential residue number
    short pdbnum = 0, cut = 0, nrel = 0, dummy = 0, hydro = 0, nb_ca = 0, mer = 0;
    std::string name;  // three-letter residue name, for messages
    char code = 0;
    char cons = 0;  // 'C', 'H' or 'E'
    char chain = 0;
    char inser = 0;
    char ca = 0;  // 1 with a Cα, -1 when the Cα search failed
};

// Number of residues in the list of the last analyse.
extern int nb_res_tot;

// " *error* <msg>" on standard error; a non-zero status ends the run with it
// (FatalError carrying the same line).
void myerror(const std::string& msg, int status);
// One diagnostic line on standard error, with nam2 (non-null) in the form
// "<routine> :: residu <nam1> <num1> <spos> residu <nam2> <num2> <missing>",
// else "<routine> :: residu <nam1> <num1> <missing>". Routines 0 "phi_psi   ",
// 1 "chi       ", 2 "alpha_tau ", 3 "distca_1_2", 4 "distca_1_3".
void angle_error(const char* nam1, int num1, const char* spos, const char* nam2, int num2,
                 char smiss, int subroutine);

// A record with every field zero.
Residu* new_residu();
// Appends a copy of the atom's name and position to the residue's atoms.
ResAtom* put_atom_in_res(const PSEAAtom* atom, Residu* res);
// Releases every residue after the header; the header stays, with no successor.
void libere(Residu* first_res);
void set_residue_geocenter(Residu* r);
float get_dist_max_from_geocenter(const Residu* r);
// Residues from first whose centres lie within 5 Å of res's; a tenth ends the
// run with status 4.
int set_residue_neighbours(Residu* res, Residu* first);

// ra[0..2]: angle at ra[1], degrees; 500 when a bond has no length.
double atom_angle(const ResAtom* ra);
// ra[0..3]: signed dihedral, degrees; 500 when it is undefined.
double atom_dihed(const ResAtom* ra);

int get_alpha_tau(Residu* r);
int get_distca_1_2(Residu* r);
int get_distca_1_5(Residu* r);
int get_distca_1_4(Residu* r);
float get_distNC(const Residu* r);
int test_consa(const Residu* r);
int test_consb(const Residu* r);
int test_feuillet(const Residu* res, int n, const Residu* first);

void anal_cons234(Residu* first_res);
void assign_def(Residu* first_res);
// Measures every residue, assigns, writes the codes as one line.
void analyse(Residu* first_res);
// Cα coordinates of the first len residues (each needs an atom), then analyse.
void setCoord(Residu* res, const double* const* stru, int len);
void setCoord(Residu* res, const double* stru, int len);

// The codes of the residues after the header, in order.
std::string residueCodes(const Residu* first_res);

// A header and a chain of Cα-only residues numbered 1.. that it releases on
// destruction.
class PseaChain {
public:
    // length residues; names[i] names residue i when given.
    explicit PseaChain(int length, const std::vector<std::string>& names = {}, char chain = 'A');
    ~PseaChain();
    PseaChain(const PseaChain&) = delete;
    PseaChain& operator=(const PseaChain&) = delete;

    Residu* header() { return &mHeader; }
    int length() const { return mLength; }
    // setCoord with 3 * length values, then the codes.
    std::string assign(const std::vector<double>& xyz);

private:
    Residu mHeader;
    int mLength = 0;
};
