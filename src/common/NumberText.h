// Whole-token number parsing for the text readers: a token converts only
// when all of it is the number.
#pragma once

#include <string_view>

// False on an empty token, trailing text or a value outside int.
bool parseInt(std::string_view token, int& value);
// False on an empty token, trailing text or a value that is not finite.
bool parseDouble(std::string_view token, double& value);
// x truncated toward zero, saturating at the int range; 0 for NaN.
int truncatedToInt(double x);
