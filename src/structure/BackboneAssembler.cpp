/*
 * Builds full backbone residues from a one-letter sequence and a Cα trace. GetConformation lays
 * out each residue with placeholder atoms, has the BBQ table work on the whole chain, then adds
 * the first N, the HN and SG atoms, and the torsions with their Ramachandran basin. assemble
 * serves repeated calls from two held chains, updating one with the other as reference. Each
 * loader raises mGeneration, which is handed to the chains' prefix checks, so the tables have to
 * be changed through these methods. Both entry points throw when the BBQ table or the typology is
 * missing.
 */
#include "structure/BackboneAssembler.h"

#include <algorithm>
#include <cmath>

#include <BALL/KERNEL/atom.h>

#include "common/FatalError.h"
#include "structure/TorsionHelpers.h"

// Indexed by letter - 'A'. The empty entries are B, J, O, U and X.
const char* const arrResidueName[25] = {
    "ALA", "",    "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "",    "LYS", "LEU", "MET",
    "ASN", "",    "PRO", "GLN", "ARG", "SER", "THR", "",    "VAL", "TRP", "",    "TYR"};

namespace {

typedef BALL::Vector3 Vector3;

// BALL's normalize throws below this length; here such a vector means the
// atom cannot be placed, which must not abort a search.
const float kMinLength = 1e-6f;

bool unit(const Vector3& v, Vector3& out) {
    const float len = v.getLength();
    // The negated comparison also rejects a NaN length. out is left unchanged on failure.
    if (!(len >= kMinLength) || !std::isfinite(len)) return false;
    out = v / len;
    return true;
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The named atom's position in single precision; false when the residue lacks it.
bool positionOf(const RESIDUE& r, const char* name, Vector3& out) {
    const ATOM* a = r.findAtom(name);
    if (a == nullptr) return false;
    out.set(static_cast<float>(a->x), static_cast<float>(a->y), static_cast<float>(a->z));
    return true;
}

}  // namespace

std::string BackboneAssembler::residueName(char letter) {
    // Characters other than A..Y name no residue type the table knows.
    if (letter < 'A' || letter > 'Y') return std::string();
    return arrResidueName[letter - 'A'];
}

void BackboneAssembler::LoadBBQ(const std::string& database) { setBBQ(std::unique_ptr<BBQ>(new BBQ(database))); }

void BackboneAssembler::setBBQ(std::unique_ptr<BBQ> bbq) {
    mBBQ = std::move(bbq);
    ++mGeneration;
}

void BackboneAssembler::LoadRamaTypology(const std::string& fileName) {
    std::unique_ptr<RamaTypology> typology(new RamaTypology());
    typology->LoadFromFile(fileName);
    setRamaTypology(std::move(typology));
}

void BackboneAssembler::setRamaTypology(std::unique_ptr<RamaTypology> typology) {
    mpRamaTyp = std::move(typology);
    ++mGeneration;
}

bool BackboneAssembler::ReadSideChainComm(const std::string& fname) {
    // Raised whether or not the read succeeds, so assemble passes a new generation to the prefix
    // checks either way.
    ++mGeneration;
    return ::ReadSideChainComm(fname, mSideChainCenters);
}

bool BackboneAssembler::ConstructNH(const Vector3& C0, const Vector3& N1, const Vector3& CA1, double& x,
                                    double& y, double& z) {
    Vector3 a, b, h;
    // h is the unit bisector of the directions from N1 to C0 and to CA1, and H lies one unit from
    // N1 on the opposite side. The construction fails when two of the points coincide or when N1
    // lies straight between the others, since a + b then vanishes.
    if (!unit(C0 - N1, a) || !unit(CA1 - N1, b) || !unit(a + b, h)) return false;
    const Vector3 H = N1 - h;
    x = H.x;
    y = H.y;
    z = H.z;
    return true;
}

bool BackboneAssembler::ConstructTerminalN(const Vector3& C, const Vector3& Cb, const Vector3& Ca,
                                           double& x, double& y, double& z) {
    Vector3 a, b, s;
    if (!unit(Cb - Ca, a) || !unit(C - Ca, b) || !unit(a % b, s)) return false;
    const float k = static_cast<float>(std::cos(1.9106103183333334));  // 109.47 degrees
    // u = alpha (a + b) + gamma s meets u.a = u.b = k; gamma < 0 takes the
    // mirror image on the side opposite to s.
    const float c = a * b;
    // Taking the dot product of u with a gives alpha (1 + c) = k, and unit length then gives
    // gamma² = 1 - 2 k alpha. With Cb-Ca-C at 109.47 degrees, c and k are both about -1/3, so
    // alpha is -0.5, gamma² is 2/3 and gamma is about -0.816.
    const float alpha = k / (1.0f + c);
    const float gamma2 = 1.0f - 2.0f * k * alpha;
    const float gamma = gamma2 > 0.0f ? -std::sqrt(gamma2) : 0.0f;
    Vector3 u;
    // No exact solution when Cb-Ca-C opens beyond about 141 degrees: the
    // in-plane direction is the nearest one.
    if (!unit((a + b) * alpha + s * gamma, u)) return false;
    const Vector3 N = Ca + u * 1.48f;
    x = N.x;
    y = N.y;
    z = N.z;
    return true;
}

bool BackboneAssembler::ConstructSG(const Vector3& CAp, const Vector3& CA, const Vector3& CAn, Vector3& SG,
                                    const std::string& aa) const {
    // Glycine gets no centre even if the table has an entry for it.
    if (aa == "GLY") return false;
    const auto entry = mSideChainCenters.find(aa);
    if (entry == mSideChainCenters.end()) return false;
    return placeSideChainCentre(CAp, CA, CAn, entry->second, SG);
}

bool BackboneAssembler::placeSideChainCentre(const Vector3& CAp, const Vector3& CA, const Vector3& CAn,
                                             const std::pair<Vector3, Vector3>& entry, Vector3& SG) {
    // The stored centres are coordinates in a local frame: X runs from the previous to the next
    // Cα, Y is normal to the plane of the three, and Z completes the frame. Three Cα on a line
    // define no plane, so the function returns false.
    const Vector3 e1 = CAp - CA;
    const Vector3 e2 = CAn - CA;
    Vector3 X, Y;
    if (!unit(e2 - e1, X) || !unit((CA - CAp) % (CAn - CA), Y)) return false;
    const Vector3 Z = X % Y;
    const double cosine = (e1 * e2) / (e1.getLength() * e2.getLength());
    // Rounding can carry the cosine just past 1 in magnitude, where acos gives NaN and the
    // comparison below would pick the closed entry.
    const double angle = std::acos(std::max(-1.0, std::min(1.0, cosine)));
    // Open (extended) Cα angle above 105 degrees, closed (compact) below.
    const Vector3& c = angle > 1.8325941666666665 ? entry.first : entry.second;
    const Vector3 p = CA + X * c.x + Y * c.y + Z * c.z;
    if (!finite(p)) return false;
    SG = p;
    return true;
}

void BackboneAssembler::checkInputs(const std::string& seq, const std::vector<Vector3>& structure) const {
    if (!mBBQ) throw FatalError("backbone assembly: no BBQ table has been loaded");
    if (!mpRamaTyp) throw FatalError("backbone assembly: no Ramachandran typology has been loaded");
    // A trace longer than the sequence is accepted; GetConformation reads only its first
    // seq.size() points.
    if (structure.size() < seq.size())
        throw FatalError("backbone assembly: a trace of " + std::to_string(structure.size()) +
                         " points for a sequence of " + std::to_string(seq.size()) + " residues");
}

// The result refers to one of the two held chains, so a later call can rewrite it. A caller that
// needs an earlier result to survive passes its trace as kept.
std::vector<RESIDUE>& BackboneAssembler::assemble(const std::string& seq, const std::vector<Vector3>& structure,
                                                  const std::vector<Vector3>* kept) {
    checkInputs(seq, structure);
    const std::size_t n = seq.size();
    std::size_t shared[2];
    for (int c = 0; c < 2; ++c) {
        shared[c] = mChains[c].sharedPrefix(seq, structure, mGeneration);
        // A chain that already matches over the full length is returned without any work.
        if (shared[c] == n && n > 0) return mChains[c].residues();
    }
    // The chain sharing the longer prefix becomes the reference and the other is overwritten: with
    // prefixes of 7 and 3, chain 0 is the reference and chain 1 is rebuilt.
    int reference = shared[0] >= shared[1] ? 0 : 1;
    // A chain that matches kept in full takes over as reference whatever its prefix with the new
    // trace, because only the non-reference chain is written.
    if (kept != nullptr && n > 0) {
        for (int c = 0; c < 2; ++c)
            if (mChains[c].sharedPrefix(seq, *kept, mGeneration) == n) reference = c;
    }
    ChainAssembly& into = mChains[1 - reference];
    into.update(*this, seq, structure, &mChains[reference]);
    return into.residues();
}

void BackboneAssembler::GetConformation(const std::string& seq, const std::vector<Vector3>& structure,
                                        std::vector<RESIDUE>& protein) {
    checkInputs(seq, structure);

    const int n = static_cast<int>(seq.size());
    std::vector<RESIDUE> chain;
    chain.reserve(n);
    for (int i = 0; i < n; ++i) {
        RESIDUE res;
        res.name = residueName(seq[i]);
        res.seq = i;
        // Only CA has a real position at this point; the other slots start at the origin. A letter
        // without a residue name still gets a CB slot.
        res.addAtom(makeAtom("CA", structure[i].x, structure[i].y, structure[i].z));
        // A glycine keeps a nameless slot where the others have CB.
        res.addAtom(makeAtom(res.name == "GLY" ? "" : "CB", 0, 0, 0));
        res.addAtom(makeAtom("C", 0, 0, 0));
        res.addAtom(makeAtom("O", 0, 0, 0));
        res.addAtom(makeAtom("N", 0, 0, 0));
        chain.push_back(res);
    }

    // Must come before the loop, which reads the C, N and CB positions this call leaves in the
    // chain.
    mBBQ->generate(chain);

    // Presence is by name: Cα 1 of a chain built from scratch sits at the
    // origin and is completed like any other residue.
    BALL::Atom c0, nAtom, caAtom, cAtom, n2;
    for (int i = 0; i < n; ++i) {
        RESIDUE& res = chain[i];
        if (i == 0) {
            Vector3 c, cb, ca;
            double x, y, z;
            // The construction needs CB, which glycine lacks. The first residue gets no HN, SG or
            // torsions, as those use the residue before it.
            if (res.name != "GLY" && positionOf(res, "C", c) && positionOf(res, "CB", cb) &&
                positionOf(res, "CA", ca) && ConstructTerminalN(c, cb, ca, x, y, z))
                res.addAtom(makeAtom("N", x, y, z));
            continue;
        }
        // The last residue has no following Cα or N, so it is left without SG and torsions, and HN
        // is skipped with them.
        if (i == n - 1) continue;

        // Positions are copied out first: adding HN or SG may move the atom list.
        Vector3 cPrev, caPrev, nCur, caCur, cCur, caNext, nNext;
        const bool hasCPrev = positionOf(chain[i - 1], "C", cPrev);
        const bool hasCaPrev = positionOf(chain[i - 1], "CA", caPrev);
        const bool hasNCur = positionOf(res, "N", nCur);
        const bool hasCaCur = positionOf(res, "CA", caCur);
        const bool hasCCur = positionOf(res, "C", cCur);
        const bool hasCaNext = positionOf(chain[i + 1], "CA", caNext);
        const bool hasNNext = positionOf(chain[i + 1], "N", nNext);

        double x, y, z;
        // Proline has no hydrogen on its backbone N.
        if (res.name != "PRO" && hasCPrev && hasNCur && hasCaCur && ConstructNH(cPrev, nCur, caCur, x, y, z))
            res.addAtom(makeAtom("HN", x, y, z));

        Vector3 sg;
        if (hasCaPrev && hasCaCur && hasCaNext && ConstructSG(caPrev, caCur, caNext, sg, res.name))
            res.addAtom(makeAtom("SG", sg.x, sg.y, sg.z));

        // Phi needs the previous C and psi the next N, so both are set together only when all five
        // atoms exist. Otherwise phi, psi and ramaBasin stay as the RESIDUE was created.
        if (hasCPrev && hasNCur && hasCaCur && hasCCur && hasNNext) {
            c0.setPosition(cPrev);
            nAtom.setPosition(nCur);
            caAtom.setPosition(caCur);
            cAtom.setPosition(cCur);
            n2.setPosition(nNext);
            // The triples hold only pointers, so the atoms they point to must outlive the torsion
            // call. Those atoms are declared outside the loop and repositioned for each residue.
            BasicAtomTriple previous, current, following;
            previous.C = &c0;
            current.N = &nAtom;
            current.CA = &caAtom;
            current.C = &cAtom;
            following.N = &n2;
            const std::pair<int, int> torsions = CalculateTorsionAngles(previous, current, following);
            res.phi = torsions.first;
            res.psi = torsions.second;
            // The basin is looked up from the integer torsions just stored, so it agrees with the
            // phi and psi in the residue.
            res.ramaBasin = mpRamaTyp->PhiPsiToRBasin(res.phi, res.psi);
        }
    }

    // Residues already in protein are kept and the new chain follows them, with its seq numbers
    // starting again at 0.
    if (protein.empty())
        protein.swap(chain);
    else
        protein.insert(protein.end(), chain.begin(), chain.end());
}
