// Diagnostics of the all-atom protein model: its verbosity level and the
// fatal exit its consistency checks take.
#pragma once

#include "common/FatalError.h"

#include <string>

// Verbosity of the model's warnings; fixed, so every level-1 warning prints.
constexpr int DEBUG = 2;

// Ends the run with the message on standard error and status 1.
[[noreturn]] inline void die(const std::string& message) { throw FatalError(message, 1); }
