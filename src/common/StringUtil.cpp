/*
 * Trims spaces in place and tests C strings for blankness.
 */
#include "common/StringUtil.h"

#include <cctype>

void trim(std::string& str) {
    const std::string::size_type last = str.find_last_not_of(' ');
    if (last == std::string::npos) {
        str.clear();
        return;
    }
    str.erase(last + 1);
    // A non-space character is known to remain, so this search cannot return npos.
    str.erase(0, str.find_first_not_of(' '));
}

int isEmpty(const char* str) {
    for (const char* p = str; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) return 0;
    return 1;
}
