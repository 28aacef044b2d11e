// cformat: printf-style formatting into a std::string, for writers whose
// formats ("%10.4f", "%d:%d") are fixed by the files they produce.
#pragma once

#include <string>

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string cformat(const char* format, ...);
