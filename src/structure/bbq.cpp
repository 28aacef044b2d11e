#include "structure/bbq.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <ANN/ANN.h>
#include <dirent.h>

#include "common/FatalError.h"
#include "common/NumberText.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

namespace {

// Whitespace-separated tokens of a text, with the line each one stands on:
// records may break across lines anywhere.
class TokenStream {
public:
    explicit TokenStream(std::istream& in) : mIn(in) {}

    bool next(std::string& token) {
        while (mPos >= mTokens.count_tokens()) {
            std::string line;
            if (!readLine(mIn, line)) return false;
            ++mLine;
            mTokens = strtokenizer(line, " \t\r\v\f");
            mPos = 0;
        }
        token = mTokens.token(mPos++);
        return true;
    }
    int line() const { return mLine; }

private:
    std::istream& mIn;
    strtokenizer mTokens{""};
    int mPos = 0;
    int mLine = 0;
};

// A nameless atom used as a vector.
ATOM point(double x, double y, double z) { return makeAtom(std::string(), x, y, z); }

ATOM difference(const ATOM& a, const ATOM& b) { return point(a.x - b.x, a.y - b.y, a.z - b.z); }

bool finite(const ATOM& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

ATOM* mutableAtom(RESIDUE& r, const std::string& name) {
    const int i = r.getAtomIndex(name);
    return i < 0 ? nullptr : &r.arrAtoms[i];
}

}  // namespace

void BBQ::PointsDeleter::operator()(double** pts) const { annDeallocPts(pts); }
void BBQ::PointDeleter::operator()(double* pt) const { annDeallocPt(pt); }

BBQ::BBQ(const std::string& database) : mDatabase(database) {
    std::ifstream in(database);
    if (!in) std::cerr << database << ": cannot open the BBQ table; it holds no records" << std::endl;
    read(in, database, static_cast<bool>(in));
}

BBQ::BBQ(std::istream& in, const std::string& source) : mDatabase(source) { read(in, source, true); }

BBQ::~BBQ() = default;

void BBQ::read(std::istream& in, const std::string& source, bool opened) {
    dataPts.reset(annAllocPts(maxPts, dim));
    queryPt.reset(annAllocPt(dim, 0.0));
    table_index.assign(maxKey, -1);
    table.clear();
    nPts = 0;

    TokenStream tokens(in);
    std::string tok;
    int skipped = 0;
    while (in && tokens.next(tok)) {
        int key = 0;
        if (!parseInt(tok, key))
            failInput(source + ":" + std::to_string(tokens.line()),
                      "expected an integer key, found '" + tok + "'");
        const int keyLine = tokens.line();
        // key, then (word, x, y, z) for C, O, N and CB, then the count
        std::string fields[17];
        for (std::string& f : fields) {
            if (!tokens.next(f))
                failInput(source + ":" + std::to_string(keyLine),
                          "record of key " + std::to_string(key) + " ends before its 18 fields");
        }
        double coord[4][3];
        for (int a = 0; a < 4; ++a) {
            for (int c = 0; c < 3; ++c) {
                const std::string& f = fields[a * 4 + 1 + c];
                if (!parseDouble(f, coord[a][c]))
                    failInput(source + ":" + std::to_string(tokens.line()),
                              "'" + f + "' is not a coordinate (record of key " +
                                  std::to_string(key) + ")");
            }
        }
        int count = 0;
        if (!parseInt(fields[16], count))
            failInput(source + ":" + std::to_string(tokens.line()),
                      "'" + fields[16] + "' is not a count (record of key " +
                          std::to_string(key) + ")");

        int bx = 0, by = 0, bz = 0;
        if (!decodeKey(key, bx, by, bz)) {
            std::cerr << source << ":" << keyLine << ": key " << key
                      << " lies outside the table's range; record skipped" << std::endl;
            continue;
        }
        if (nPts == maxPts) {
            ++skipped;
            continue;
        }

        RESIDUE entry;
        entry.seq = key;
        entry.freq = count;
        static const char* const names[5] = {"CA", "C", "O", "CB", "N"};
        // file order is C, O, N, CB; the entry keeps CA, C, O, CB, N
        static const int fileSlot[5] = {-1, 0, 1, 3, 2};
        for (int a = 0; a < 5; ++a) {
            ATOM atom;
            atom.name = names[a];
            if (fileSlot[a] >= 0) {
                atom.x = coord[fileSlot[a]][0];
                atom.y = coord[fileSlot[a]][1];
                atom.z = coord[fileSlot[a]][2];
            }
            entry.addAtom(atom);
        }
        // addAtom stamped the key; table atoms belong to no chain
        for (ATOM& atom : entry.arrAtoms) atom.res_idx = -1;
        table.push_back(entry);
        table_index[key] = nPts;
        dataPts[nPts][0] = bx;
        dataPts[nPts][1] = by;
        dataPts[nPts][2] = bz;
        ++nPts;
    }
    if (skipped > 0)
        std::cerr << source << ": " << skipped << " records beyond the " << maxPts
                  << " the table holds were skipped" << std::endl;
    if (nPts == 0 && opened) std::cerr << source << ": the BBQ table holds no records" << std::endl;
    buildTree();
}

void BBQ::buildTree() {
    kdTree.reset();
    // ANN cannot search an empty point set; generate() refuses to run then.
    if (nPts > 0) kdTree.reset(new ANNkd_tree(dataPts.get(), nPts, dim, 1, ANN_KD_SUGGEST));
}

const RESIDUE* BBQ::entry(int key) const {
    if (key < 0 || key >= maxKey || table_index[key] < 0) return nullptr;
    return &table[table_index[key]];
}

double BBQ::dist(ATOM a, ATOM b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double BBQ::innerProduct(const ATOM& a, const ATOM& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

ATOM BBQ::crossProduct(const ATOM& a, const ATOM& b) {
    return point(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool BBQ::normalize(ATOM& a) {
    const double len = std::sqrt(innerProduct(a, a));
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    a.x /= len;
    a.y /= len;
    a.z /= len;
    return true;
}

int BBQ::key(int x, int y, int z) {
    if (z >= 0) return (x - 20) + 64 * (y - 20) + 4096 * (z - 20);
    return (x - 20) + 64 * (y - 20) + 4096 * (-z - 20 + 128);
}

bool BBQ::decodeKey(int key, int& x, int& y, int& z) {
    if (key < 0 || key >= maxKey) return false;
    x = key % 64 + 20;
    y = (key / 64) % 64 + 20;
    const int d = key / 4096;
    z = d <= 100 ? d + 20 : 108 - d;
    // x and y are in 20..83 by construction; d in 101..127 decodes to no z.
    return (z >= 20 && z <= 120) || (z >= -62 && z <= -20);
}

double BBQ::bin(double r) { return std::trunc(r / binWidth); }

int BBQ::calc_index(const Quadrilateral& seg) {
    const double r13 = dist(seg[0], seg[2]);
    const double r24 = dist(seg[1], seg[3]);
    double r14 = dist(seg[0], seg[3]);
    const double h = innerProduct(crossProduct(difference(seg[1], seg[0]), difference(seg[2], seg[1])),
                                  difference(seg[3], seg[2]));
    if (!std::isfinite(r13) || !std::isfinite(r24) || !std::isfinite(r14) || !std::isfinite(h))
        return -1;
    if (h < 0) r14 = -r14;
    queryPt[0] = bin(r24);
    queryPt[1] = bin(r13);
    queryPt[2] = bin(r14);
    kdTree->annkSearch(queryPt.get(), k, nnIdx.data(), dists.data(), eps);
    const double* p = dataPts[nnIdx[0]];
    return key(static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]));
}

bool BBQ::buildLCS(const Quadrilateral& seg) {
    ATOM v12 = difference(seg[1], seg[0]);
    ATOM v23 = difference(seg[2], seg[1]);
    if (!normalize(v12) || !normalize(v23)) return false;
    ATOM e0 = point(v12.x + v23.x, v12.y + v23.y, v12.z + v23.z);
    ATOM e1 = point(v12.x - v23.x, v12.y - v23.y, v12.z - v23.z);
    if (!normalize(e0) || !normalize(e1)) return false;
    const ATOM e2 = crossProduct(e0, e1);
    versor = {e0, e1, e2};
    versor_t = {point(e0.x, e1.x, e2.x), point(e0.y, e1.y, e2.y), point(e0.z, e1.z, e2.z)};
    return true;
}

ATOM BBQ::calc_global_position(const ATOM& p) const {
    ATOM g = point(innerProduct(p, versor_t[0]), innerProduct(p, versor_t[1]),
                   innerProduct(p, versor_t[2]));
    g.name = p.name;
    return g;
}

bool BBQ::getSeg(Quadrilateral& seg, int pos, const std::vector<RESIDUE>& backbone) {
    const int n = static_cast<int>(backbone.size());
    // The end cases reach two residues away; shorter chains have no quadrilateral.
    if (n < 3 || pos < 0 || pos >= n) return false;
    auto ca = [&](int i, ATOM& out) {
        const ATOM* a = backbone[i].findAtom("CA");
        if (a == nullptr) return false;
        out = *a;
        return true;
    };
    auto sum = [](const ATOM& a, const ATOM& b, const ATOM& c, ATOM& out) {
        // a + b - c
        out.x = a.x + b.x - c.x;
        out.y = a.y + b.y - c.y;
        out.z = a.z + b.z - c.z;
    };
    if (pos == 0) {
        if (!ca(0, seg[1]) || !ca(1, seg[2]) || !ca(2, seg[3])) return false;
        seg[0] = seg[1];
        sum(seg[1], seg[2], seg[3], seg[0]);
    } else if (pos == n - 1) {
        ATOM before;
        if (!ca(n - 3, before) || !ca(n - 2, seg[0]) || !ca(n - 1, seg[1])) return false;
        seg[3] = seg[1];
        sum(before, seg[0], seg[1], seg[3]);
        // Both virtual points coincide: handedness 0, R14 = R13.
        seg[2] = seg[3];
    } else if (pos == n - 2) {
        if (!ca(n - 3, seg[0]) || !ca(n - 2, seg[1]) || !ca(n - 1, seg[2])) return false;
        seg[3] = seg[2];
        sum(seg[2], seg[1], seg[0], seg[3]);
    } else {
        if (!ca(pos - 1, seg[0]) || !ca(pos, seg[1]) || !ca(pos + 1, seg[2]) || !ca(pos + 2, seg[3]))
            return false;
    }
    return true;
}

void BBQ::generate(std::vector<RESIDUE>& backbone) {
    if (nPts == 0)
        throw FatalError(mDatabase + ": the BBQ table holds no records; cannot rebuild the backbone");
    const int n = static_cast<int>(backbone.size());
    mPlaced.assign(n, 0);
    mNextN.resize(n);

    Quadrilateral seg;
    for (int i = 0; i < n; ++i) {
        RESIDUE& res = backbone[i];
        if (!getSeg(seg, i, backbone)) continue;
        const int key = calc_index(seg);
        if (key < 0 || !buildLCS(seg)) continue;
        const RESIDUE& fragment = table[table_index[key]];
        const ATOM& ca = seg[1];

        ATOM placed[4];  // C, O, CB, next N
        static const char* const names[4] = {"C", "O", "CB", "N"};
        bool ok = true;
        for (int a = 0; a < 4; ++a) {
            const ATOM* local = fragment.findAtom(names[a]);
            placed[a] = calc_global_position(*local);
            placed[a].x += ca.x;
            placed[a].y += ca.y;
            placed[a].z += ca.z;
            ok = ok && finite(placed[a]);
        }
        if (!ok) continue;
        for (int a = 0; a < 3; ++a) {
            if (ATOM* atom = mutableAtom(res, names[a])) {
                atom->x = placed[a].x;
                atom->y = placed[a].y;
                atom->z = placed[a].z;
            }
        }
        mNextN[i] = {placed[3].x, placed[3].y, placed[3].z};
        mPlaced[i] = 1;
    }

    for (int i = 0; i < n; ++i) {
        if (mPlaced[i]) continue;
        backbone[i].deleteAtom("C");
        backbone[i].deleteAtom("O");
        backbone[i].deleteAtom("CB");
    }
    // The N placed from residue i-1's quadrilateral belongs to residue i.
    for (int i = n - 1; i >= 1; --i) {
        ATOM* nAtom = mutableAtom(backbone[i], "N");
        if (nAtom == nullptr) continue;
        if (!mPlaced[i - 1]) {
            backbone[i].deleteAtom("N");
            continue;
        }
        if (const ATOM* before = backbone[i - 1].findAtom("N")) nAtom->idx = before->idx;
        nAtom->x = mNextN[i - 1][0];
        nAtom->y = mNextN[i - 1][1];
        nAtom->z = mNextN[i - 1][2];
        nAtom->res_idx = i;
    }
    if (n > 0) backbone[0].deleteAtom("N");
    for (RESIDUE& res : backbone)
        if (res.name == "GLY") res.deleteAtom("CB");
}

bool BBQ::lookup(std::vector<std::string>& files, const std::string& dir, const std::string& arg) {
    DIR* dp = opendir(dir.c_str());
    if (dp == nullptr) {
        perror("couldn't open directory");
        return false;
    }
    std::cerr << "Looking up " << arg << " files under the directory " << dir << std::endl;
    errno = 0;
    while (struct dirent* entry = readdir(dp)) {
        const std::string name = entry->d_name;
        if (name.find(arg) != std::string::npos) files.push_back(name);
    }
    if (errno != 0) std::cerr << "error reading directory" << std::endl;
    closedir(dp);
    return !files.empty();
}
