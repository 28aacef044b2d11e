// maketestdata: synthetic labelled angle data drawn from randomly seeded
// sine-model, cosine-model or von Mises clusters, for trying the fitters.
#pragma once

#include <iosfwd>

class MCsampler;

// k clusters (k >= 1) of type thisType (0 sine, 1 cosine, 2 von Mises),
// seeded by their randomseed; numpts / k + 1 samples drawn from each with
// sampler; then numpts points picked with replacement (rand() modulo the
// sample count). Writes each cluster's "i: <params then coords> " line to
// param, each point's cluster label to label and its angles in degrees to
// coord (phi width 8, psi width 9; von Mises: width 8). Progress goes to
// standard output. Another type, k < 1 or numpts < 0 is refused (FatalError).
void maketestdata(MCsampler& sampler, int k, int numpts, int thisType, std::ostream* coord,
                  std::ostream* label, std::ostream* param);
