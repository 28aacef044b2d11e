/*
 * Recomputes both angles from the stored cosines at each call, keeping no result.
 */
#include "potentials/dope/PerpendicularDeviation.h"

#include "scoring/VectorAngle.h"

double PerpendicularDeviation::exact() const {
    return deviation(angleOfCosine(mCosineA, mPi), angleOfCosine(mCosineB, mPi));
}
