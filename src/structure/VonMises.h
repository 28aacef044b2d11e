// Von Mises density on the circle, f(x) = exp(kappa cos(x - mu)) / (2 pi I0(kappa)),
// in the two constant sets the angle models use. Angles in radians.
#pragma once

// First constant set: e = 2.71828182845904, 2 pi = 6.28318530715974 (the
// values the stored cluster likelihoods were computed with).
double VonmisesModel(double x, double mu, double kappa);
// VonmisesModel with p = (mu, kappa): the integrand of the one-angle draw.
double VonmisesSampler(double x, void* p);
// -log of VonmisesModel: the fitters' distance of an angle to a cluster.
double dist_vmmodel(double x, double mu, double kappa);
// Second constant set, full double precision e and 2 pi.
double VonMisesPDF(double x, double mu, double kappa);
