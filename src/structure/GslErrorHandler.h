// GSL error handler of the programs: a failure GSL reports (a quadrature that
// cannot reach its tolerance, a Bessel function that overflows) ends the run
// with GSL's reason and status 1 instead of GSL's default abort().
#pragma once

// Replaces GSL's handler for the whole process; the handler throws FatalError
// "gsl: <file>:<line>: ERROR: <reason>". Call once at start-up; calling it
// again is harmless.
void installGslErrorHandler();
