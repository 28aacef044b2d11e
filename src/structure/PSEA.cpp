/*
 * Assigns each residue of a chain a code, H for helix, E for strand or C for the rest, from
 * C-alpha geometry. The chain is a linked list behind a header residue that holds no data of its
 * own: PseaChain builds it, setCoord writes positions into it and calls analyse. That computes
 * angles and distances around each residue, marks helices and then strands, and prints the codes.
 * Neighbours count as such by consecutive residue numbers, so a numbering gap acts as a chain end.
 */
#include "structure/PSEA.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <new>
#include <sstream>

#include "common/FatalError.h"

// Shared by all chains: analyse resets it and leaves the length of the chain it handled last, so
// concurrent analyses would overwrite each other's count.
int nb_res_tot = 0;

namespace {

// Lies outside each range the helix and strand tests use, so an unmeasured value fails them. It
// equals the 500.0 that atom_angle and atom_dihed return and is exact in float, which the
// comparison in get_alpha_tau needs.
const float kUnknown = 500.0f;

struct Vec {
    double x, y, z;
};

Vec position(const ResAtom* a) { return {a->x, a->y, a->z}; }
Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }

double distance(const ResAtom* a, const ResAtom* b) { return norm(position(a) - position(b)); }

const ResAtom* findCA(const Residu* r) {
    for (const ResAtom* a = r->first_atom; a; a = a->next)
        if (a->name == "CA") return a;
    return nullptr;
}

const ResAtom* findAtom(const Residu* r, const char* name) {
    for (const ResAtom* a = r->first_atom; a; a = a->next)
        if (a->name == name) return a;
    return nullptr;
}

// Checks the number, not just the link: residue 12 followed in the list by 14 has no successor at
// offset 1.
bool follows(const Residu* s, const Residu* r, int offset) {
    return s != nullptr && s->num == r->num + offset;
}

// Messages about one residue, and about a neighbour of it.
void missing(const Residu* r, char smiss, int routine) {
    angle_error(r->name.c_str(), r->num, nullptr, nullptr, 0, smiss, routine);
}
void missing(const Residu* neighbour, const char* spos, const Residu* r, char smiss, int routine) {
    angle_error(neighbour->name.c_str(), neighbour->num, spos, r->name.c_str(), r->num, smiss,
                routine);
}

const char* missingText(char smiss) {
    switch (smiss) {
        case 'A': return "pas de CA";
        case 'B': return "pas de CB";
        case 'C': return "pas de CO";
        case 'D': return "pas de CD(1), OD(1), SD ou ND(1)";
        case 'E': return "pas de CE, CE(1), OE(1), NE ou NE(1)";
        case 'F': return "fin de chaine";
        case 'G': return "pas de CG(1), OG(1) ou SG";
        case 'N': return "pas de N";
        case 'S': return "debut de chaine";
        default: return "";
    }
}

// The names are padded to ten characters so that the messages line up. Number 4 serves both
// get_distca_1_5 and get_distca_1_4.
const char* routineName(int subroutine) {
    switch (subroutine) {
        case 0: return "phi_psi   ";
        case 1: return "chi       ";
        case 2: return "alpha_tau ";
        case 3: return "distca_1_2";
        case 4: return "distca_1_3";
        default: return "          ";
    }
}

// Both ends are excluded, and NaN fails as well.
bool within(float value, double low, double high) { return low < value && value < high; }

}  // namespace

Residu::~Residu() {
    ResAtom* a = first_atom;
    while (a) {
        ResAtom* next = a->next;
        delete a;
        a = next;
    }
}

// Status 0 prints and returns, so the caller must handle the failure itself, as new_residu does by
// returning null; any other status throws.
void myerror(const std::string& msg, int status) {
    if (status != 0) throw FatalError(" *error* " + msg, status);
    std::cerr << " *error* " << msg << "\n";
}

void angle_error(const char* nam1, int num1, const char* spos, const char* nam2, int num2,
                 char smiss, int subroutine) {
    std::ostringstream line;
    line << routineName(subroutine) << " :: residu " << nam1 << " " << std::setw(4) << num1;
    if (nam2) line << " " << (spos ? spos : "") << " residu " << nam2 << " " << std::setw(4) << num2;
    line << " " << missingText(smiss) << "\n";
    std::cerr << line.str();
}

Residu* new_residu() {
    Residu* r = new (std::nothrow) Residu();
    if (!r) myerror("new_residu:: not enough memory", 0);
    return r;
}

// Appends at the tail through last_atom, so atoms keep their order and the first one added is the
// one setCoord later moves.
ResAtom* put_atom_in_res(const PSEAAtom* atom, Residu* res) {
    ResAtom* a = new (std::nothrow) ResAtom();
    if (!a) {
        myerror("put_atom_in_res:: not enough memory", 0);
        return nullptr;
    }
    a->name = atom->name;
    a->x = atom->x;
    a->y = atom->y;
    a->z = atom->z;
    if (res->last_atom) {
        res->last_atom->next = a;
    } else {
        res->first_atom = a;
    }
    res->last_atom = a;
    return a;
}

// Deletes the residues behind the header but not the header, which may be a member object as in
// PseaChain. Clearing next makes a second call harmless.
void libere(Residu* first_res) {
    Residu* r = first_res->next;
    while (r) {
        Residu* next = r->next;
        delete r;
        r = next;
    }
    first_res->next = nullptr;
}

void set_residue_geocenter(Residu* r) {
    double sx = 0.0, sy = 0.0, sz = 0.0;
    int n = 0;
    for (const ResAtom* a = r->first_atom; a; a = a->next, ++n) {
        sx += a->x;
        sy += a->y;
        sz += a->z;
    }
    if (n == 0) {
        r->x = r->y = r->z = 0.0f;
        return;
    }
    r->x = static_cast<float>(sx / n);
    r->y = static_cast<float>(sy / n);
    r->z = static_cast<float>(sz / n);
}

// Measures from the stored centre, so set_residue_geocenter must have run since the atoms last
// moved. A residue without atoms gives -1, which no real distance can be.
float get_dist_max_from_geocenter(const Residu* r) {
    if (!r->first_atom) return -1.0f;
    const Vec centre = {r->x, r->y, r->z};
    double largest = 0.0;
    for (const ResAtom* a = r->first_atom; a; a = a->next)
        largest = std::fmax(largest, norm(position(a) - centre));
    return static_cast<float>(largest);
}

// Needs the centres of all residues in the list beforehand. The walk includes first itself, so
// pass the first real residue rather than the header. The count is not reset here, so a second
// call on the same residue appends again; a tenth neighbour throws, as the limit is nine.
int set_residue_neighbours(Residu* res, Residu* first) {
    const Vec centre = {res->x, res->y, res->z};
    for (Residu* r = first; r; r = r->next) {
        if (r == res) continue;
        if (norm(Vec{r->x, r->y, r->z} - centre) > 5.0) continue;
        if (res->nb_neighbours >= 9) myerror("set_residue_neighbours:: trop de voisins", 4);
        res->neighbour[res->nb_neighbours++] = r;
    }
    return res->nb_neighbours;
}

// Angle at ra[1] in degrees, or 500 if an arm has no length. The arcsine reaches just 90, so a
// negative dot product selects the supplement: arms (1,0,0) and (-1,1,0) give 45 first, then 135.
double atom_angle(const ResAtom* ra) {
    const Vec u = position(&ra[0]) - position(&ra[1]);
    const Vec v = position(&ra[2]) - position(&ra[1]);
    const double lengths = norm(u) * norm(v);
    if (lengths == 0.0) return 500.0;
    // Rounding can put the sine a hair above 1 for a straight angle.
    double a = std::asin(std::fmin(norm(cross(u, v)) / lengths, 1.0));
    if (dot(u, v) < 0.0) a = 3.141592645 - a;
    return a / 0.017453293;
}

// Signed torsion about the ra[1]-ra[2] axis in degrees, or 500 when three consecutive atoms are
// collinear. Clamping keeps rounding from making acos return NaN. The atoms (1,0,0), (0,0,0),
// (0,0,1), (0,1,1) give +90.
double atom_dihed(const ResAtom* ra) {
    const Vec b1 = position(&ra[1]) - position(&ra[0]);
    const Vec b2 = position(&ra[2]) - position(&ra[1]);
    const Vec b3 = position(&ra[3]) - position(&ra[2]);
    const Vec w1 = cross(b1, b2);
    const Vec w2 = cross(b2, b3);
    const double lengths = norm(w1) * norm(w2);
    if (lengths == 0.0) return 500.0;
    const double c = std::fmax(-1.0, std::fmin(1.0, dot(w1, w2) / lengths));
    double d = std::acos(c);
    if (dot(cross(w1, w2), b2) < 0.0) d = -d;
    return d / 0.017453293;
}

// tau is the angle at r over the C-alphas of r-1, r and r+1; alpha is the torsion over r-1 to r+2.
// A missing r+2 therefore costs alpha but not tau, while any other gap leaves both unknown.
// Returns 1 when both were found.
int get_alpha_tau(Residu* r) {
    if (!r) {
        myerror("get_alpha_tau:: residue does not exist", 0);
        return 0;
    }
    const Residu* before = r->prev;
    if (!before || before->num != r->num - 1) {
        missing(r, 'S', 2);
        r->tau = r->alpha = kUnknown;
        return 0;
    }
    const Residu* after = r->next;
    if (!follows(after, r, 1)) {
        missing(r, 'F', 2);
        r->tau = r->alpha = kUnknown;
        return 0;
    }
    const Residu* after2 = after->next;
    const bool withAlpha = follows(after2, r, 2);
    if (!withAlpha) missing(after, 'F', 2);

    const Residu* needed[3] = {r, before, after};
    for (const Residu* q : needed) {
        if (!findCA(q)) {
            missing(q, 'A', 2);
            r->tau = r->alpha = kUnknown;
            return 0;
        }
    }
    ResAtom ra[4];
    ra[0] = *findCA(before);
    ra[1] = *findCA(r);
    ra[2] = *findCA(after);
    r->tau = static_cast<float>(atom_angle(ra));
    r->alpha = kUnknown;
    if (withAlpha) {
        const ResAtom* ca3 = findCA(after2);
        if (!ca3) {
            missing(after2, 'A', 2);
        } else {
            ra[3] = *ca3;
            r->alpha = static_cast<float>(atom_dihed(ra));
        }
    }
    return r->tau != kUnknown && r->alpha != kUnknown ? 1 : 0;
}

// Returns 0 on success and 1 on failure, the reverse of get_alpha_tau. ca becomes -1 when the
// residue itself has no C-alpha.
int get_distca_1_2(Residu* r) {
    r->ca = 1;
    r->dis12 = 0.0f;
    const ResAtom* ca = findCA(r);
    if (!ca) {
        r->ca = -1;
        r->dis12 = kUnknown;
        missing(r, 'A', 3);
        return 1;
    }
    const Residu* after = r->next;
    if (!follows(after, r, 1)) {
        r->dis12 = kUnknown;
        missing(r, 'F', 3);
        return 1;
    }
    const ResAtom* ca2 = findCA(after);
    if (!ca2) {
        r->dis12 = kUnknown;
        missing(after, "following", r, 'A', 3);
        return 1;
    }
    r->dis12 = static_cast<float>(distance(ca, ca2));
    return 0;
}

// Distances start at the C-alpha of r-1, not r: dis13 reaches r+1, dis14 r+2 and dis15 r+3. The
// walk stops at the first gap and keeps what it already has, so in a chain of 10 residue 8 gets
// dis14 from 7 to 10, while dis15 stays 500 for want of an 11.
int get_distca_1_5(Residu* r) {
    r->dis14 = r->dis15 = kUnknown;
    const Residu* before = r->prev;
    if (!before || before->num != r->num - 1) {
        missing(r, 'S', 4);
        return 1;
    }
    const ResAtom* ca0 = findCA(before);
    if (!ca0) {
        missing(before, "preceding", r, 'A', 4);
        return 1;
    }
    const Residu* after = r->next;
    if (!follows(after, r, 1)) {
        missing(r, 'F', 4);
        return 1;
    }
    const ResAtom* ca2 = findCA(after);
    if (!ca2) {
        missing(after, "following", r, 'A', 4);
        return 1;
    }
    r->dis13 = static_cast<float>(distance(ca0, ca2));
    const Residu* after2 = after->next;
    if (!follows(after2, r, 2)) {
        missing(r, 'F', 4);
        return 1;
    }
    const ResAtom* ca3 = findCA(after2);
    if (!ca3) {
        missing(after2, "following", r, 'A', 4);
        return 1;
    }
    r->dis14 = static_cast<float>(distance(ca0, ca3));
    const Residu* after3 = after2->next;
    if (!follows(after3, r, 3)) {
        missing(r, 'F', 4);
        return 1;
    }
    const ResAtom* ca4 = findCA(after3);
    if (!ca4) {
        missing(after3, "following", r, 'A', 4);
        return 1;
    }
    r->dis15 = static_cast<float>(distance(ca0, ca4));
    return 0;
}

int get_distca_1_4(Residu* r) {
    r->dis14 = kUnknown;
    const Residu* before = r->prev;
    if (!before || before->num != r->num - 1) {
        missing(r, 'S', 4);
        return 1;
    }
    const ResAtom* ca0 = findCA(before);
    if (!ca0) {
        missing(before, "preceding", r, 'A', 4);
        return 1;
    }
    const Residu* after = r->next;
    const Residu* after2 = after ? after->next : nullptr;
    if (!after || !follows(after2, r, 2)) {
        missing(r, 'F', 4);
        return 1;
    }
    const ResAtom* ca3 = findCA(after2);
    if (!ca3) {
        missing(after2, "following", r, 'A', 4);
        return 1;
    }
    r->dis14 = static_cast<float>(distance(ca0, ca3));
    return 0;
}

// Returns 0 when either atom is absent. Residue numbers are not compared, so the distance across a
// numbering gap is returned like any other.
float get_distNC(const Residu* r) {
    if (!r || !r->first_atom || !r->next || !r->next->first_atom) return 0.0f;
    const ResAtom* c = findAtom(r, "C");
    const ResAtom* n = findAtom(r->next, "N");
    if (!c || !n) return 0.0f;
    return static_cast<float>(distance(c, n));
}

// Any one of three criteria suffices. The two angle windows overlap without nesting: alpha 70 with
// tau 90 passes just the first, alpha 50 with tau 103 just the second.
int test_consa(const Residu* r) {
    if (within(r->alpha, 25, 75) && within(r->tau, 79, 100)) return 1;
    if (within(r->alpha, 38, 64) && within(r->tau, 77, 106)) return 1;
    if (within(r->dis14, 4.75, 5.55) && within(r->dis15, 5.75, 6.45)) return 1;
    return 0;
}

// alpha needs two intervals because torsions wrap at 180: -170 and 170 are 20 degrees apart.
int test_consb(const Residu* r) {
    if ((within(r->alpha, -180, -150) || within(r->alpha, 165, 180)) && within(r->tau, 105, 145))
        return 1;
    if ((within(r->alpha, -180, -110) || within(r->alpha, 140, 180)) && within(r->tau, 120, 144))
        return 1;
    if (within(r->dis14, 9.0, 10.9) && within(r->dis13, 6.0, 7.5)) return 1;
    return 0;
}

// Counts close C-alpha pairs between the n residues from res and the whole chain, and needs at
// least five. first must be the header, since partners start at first->next. One partner may count
// for several residues; a residue paired with itself has distance 0 and falls outside the window.
int test_feuillet(const Residu* res, int n, const Residu* first) {
    if (n < 1) return 0;
    int pairs = 0;
    const Residu* tested = res;
    for (int i = 0; i < n && tested; ++i, tested = tested->next) {
        const ResAtom* ca = findCA(tested);
        if (!ca) continue;
        for (const Residu* s = first->next; s; s = s->next) {
            const ResAtom* partner = findCA(s);
            if (!partner) continue;
            if (!(within(s->tau, 117, 145) || test_consa(s))) continue;
            const double d = distance(ca, partner);
            if (4.25 < d && d < 5.25) ++pairs;
        }
    }
    return pairs > 4 ? 1 : 0;
}

namespace {

// Marks n residues from res (fewer at the end of the chain) and returns the
// residue after them.
Residu* mark(Residu* res, int n, char code) {
    Residu* r = res;
    for (int i = 0; i < n && r; ++i, r = r->next) r->cons = code;
    return r;
}

bool helixCap(const Residu* r) { return within(r->dis14, 4.75, 5.45) && within(r->tau, 79, 99); }

void helixPass(Residu* first_res) {
    Residu* res = first_res->next;
    while (res) {
        if (!test_consa(res)) {
            res = res->next;
            continue;
        }
        // Because n starts at 2, a run of four passing residues gives 5 and clears the limit of 4,
        // while a run of three gives 4 and needs the extension below.
        int n = 2;
        const Residu* q = res->next;
        while (q && test_consa(q)) {
            ++n;
            q = q->next;
        }
        if (q && within(q->dis14, 4.8, 5.45) && within(q->tau, 79, 99)) ++n;
        if (!res->next) break;
        if (n <= 4) {
            res = res->next;
            continue;
        }
        if (res->prev && helixCap(res->prev)) res->prev->cons = 'H';
        Residu* after = mark(res, n, 'H');
        if (after && helixCap(after)) after->cons = 'H';
        // The residue after the marked stretch was just tested as a cap, so the scan resumes
        // behind it.
        res = after ? after->next : nullptr;
    }
}

void strandPass(Residu* first_res) {
    Residu* res = first_res->next;
    while (res) {
        // Residues marked by helixPass neither start nor continue a strand run.
        if (res->cons == 'H' || !test_consb(res) || !res->next) {
            res = res->next;
            continue;
        }
        int n = 1;
        const Residu* r = res->next;
        while (r && r->cons != 'H' && test_consb(r)) {
            ++n;
            r = r->next;
        }
        if (r && r->cons != 'H' && (within(r->dis13, 6.05, 7.1) || within(r->tau, 118, 145))) ++n;
        // Four residues stand on their own; three need contacts with the rest of the chain. If 20
        // to 22 pass test_consb and 23 meets the looser test above, n is 4 and 20 to 23 are
        // marked; without 23, test_feuillet decides.
        if (n > 3 || (n == 3 && test_feuillet(res, 3, first_res))) {
            if (res->prev && within(res->prev->dis13, 6.35, 7.35)) res->prev->cons = 'E';
            Residu* after = mark(res, n, 'E');
            if (after && (within(after->dis13, 6.35, 7.3) || within(after->tau, 118, 145)))
                after->cons = 'E';
            res = after ? after->next : nullptr;
        } else {
            res = res->next;
        }
    }
}

}  // namespace

// Helices come first because strandPass reads the H codes they leave.
void anal_cons234(Residu* first_res) {
    helixPass(first_res);
    strandPass(first_res);
}

void assign_def(Residu* first_res) { anal_cons234(first_res); }

// The measuring loop must finish before the assignment, since the passes look ahead along the
// chain and test_feuillet scans all of it. Resetting each code to C lets the same chain be
// analysed again with new coordinates.
void analyse(Residu* first_res) {
    nb_res_tot = 0;
    for (Residu* r = first_res->next; r; r = r->next) {
        r->cons = 'C';
        get_alpha_tau(r);
        get_distca_1_2(r);
        get_distca_1_5(r);
        ++nb_res_tot;
    }
    assign_def(first_res);
    nb_res_tot = 0;
    std::string line;
    for (const Residu* r = first_res->next; r; r = r->next) {
        line += r->cons;
        ++nb_res_tot;
    }
    std::cout << line << "\n";
}

namespace {

// row hides the coordinate layout and returns the three values of residue i. A chain shorter than
// len throws, with the earlier residues already moved: len 5 on 3 residues fails at i = 3.
// Residues beyond len keep their old positions and are still analysed.
void placeCalphas(Residu* res, int len, const double* (*row)(const void*, int), const void* stru) {
    if (len < 0) throw FatalError("setCoord: negative residue count " + std::to_string(len));
    Residu* r = res->next;
    for (int i = 0; i < len; ++i, r = r->next) {
        if (!r) {
            throw FatalError("setCoord: " + std::to_string(len) + " coordinates for a chain of " +
                             std::to_string(i) + " residues");
        }
        if (!r->first_atom) {
            throw FatalError("setCoord: residue " + r->name + " " + std::to_string(r->num) +
                             " has no atom to place");
        }
        const double* p = row(stru, i);
        r->first_atom->x = static_cast<float>(p[0]);
        r->first_atom->y = static_cast<float>(p[1]);
        r->first_atom->z = static_cast<float>(p[2]);
    }
    if (res->next) res->chain = res->next->chain;
    analyse(res);
}

}  // namespace

void setCoord(Residu* res, const double* const* stru, int len) {
    placeCalphas(
        res, len,
        [](const void* s, int i) { return static_cast<const double* const*>(s)[i]; }, stru);
}

// Flat layout of x, y, z per residue, so residue i starts at 3 * i; the third one begins at
// element 6.
void setCoord(Residu* res, const double* stru, int len) {
    placeCalphas(
        res, len, [](const void* s, int i) { return static_cast<const double*>(s) + 3 * i; }, stru);
}

std::string residueCodes(const Residu* first_res) {
    std::string codes;
    for (const Residu* r = first_res->next; r; r = r->next) codes += r->cons;
    return codes;
}

// Numbers run from 1 without gaps, so each residue after the first has its predecessor by number
// as well as by link. Names that run out are filled with UNK.
PseaChain::PseaChain(int length, const std::vector<std::string>& names, char chain)
    : mLength(length < 0 ? 0 : length) {
    Residu* last = &mHeader;
    for (int i = 0; i < mLength; ++i) {
        Residu* r = new Residu();
        r->num = i + 1;
        r->name = i < static_cast<int>(names.size()) ? names[i] : "UNK";
        r->chain = chain;
        PSEAAtom ca;
        ca.name = "CA";
        put_atom_in_res(&ca, r);
        // The first residue has no predecessor: the header stands for none.
        r->prev = last == &mHeader ? nullptr : last;
        last->next = r;
        last = r;
    }
}

PseaChain::~PseaChain() { libere(&mHeader); }

std::string PseaChain::assign(const std::vector<double>& xyz) {
    // setCoord gets a bare pointer and reads three values per residue, so the size is checked
    // here: 10 residues need exactly 30 values.
    if (xyz.size() != 3 * static_cast<std::size_t>(mLength)) {
        throw FatalError("PseaChain::assign: " + std::to_string(xyz.size()) +
                         " coordinates for " + std::to_string(mLength) + " residues");
    }
    setCoord(&mHeader, xyz.data(), mLength);
    return residueCodes(&mHeader);
}
