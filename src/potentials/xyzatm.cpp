#include "potentials/xyzatm.h"

#include "potentials/OsselDiagnostics.h"

#include <cmath>
#include <cstdlib>

void OsselAtom::addneib(int ia) {
    auto it = mIneib.begin();
    for (; it != mIneib.end(); ++it) {
        if (*it == ia) die("Duplicate neib: " + std::to_string(ia));
        if (*it > ia) break;
    }
    mIneib.insert(it, ia);
}

bool parseXyz(const char* text, double* xyz) {
    const char* p = text;
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        xyz[k] = std::strtod(p, &end);
        if (end == p || !std::isfinite(xyz[k])) return false;
        p = end;
    }
    return true;
}

bool OsselAtom::setx(const char* text) {
    double v[3];
    if (!parseXyz(text, v)) return false;
    setx(v);
    return true;
}
