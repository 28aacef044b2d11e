// Text from files and command lines shown on a terminal: bytes that are not
// printable are written as escapes, so input cannot move the cursor, change
// colours or hide the rest of a message.
#pragma once

#include <string>

// Line ends and tabs stay; every other control byte, DEL, a C1 control and a
// byte that is not part of a valid UTF-8 sequence become "\xNN". Printable
// UTF-8 (the "α" of a message) passes unchanged.
std::string printableText(const std::string& text);
