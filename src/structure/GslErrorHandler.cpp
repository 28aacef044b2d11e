#include "structure/GslErrorHandler.h"

#include <gsl/gsl_errno.h>

#include <string>

#include "common/FatalError.h"

namespace {

// GSL is built with unwind tables, so the exception passes through its frames.
void throwGslError(const char* reason, const char* file, int line, int /*gslErrno*/) {
    throw FatalError(std::string("gsl: ") + (file ? file : "?") + ":" + std::to_string(line) +
                     ": ERROR: " + (reason ? reason : "unknown error"));
}

}  // namespace

void installGslErrorHandler() { gsl_set_error_handler(&throwGslError); }
