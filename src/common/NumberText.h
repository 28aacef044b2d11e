// Whole-token number parsing for the text readers: a token converts only
// when all of it is the number.
#pragma once

#include <string>

// False on an empty token, trailing text or a value outside int.
bool parseInt(const std::string& token, int& value);
// False on an empty token, trailing text or a value that is not finite.
bool parseDouble(const std::string& token, double& value);
// x truncated toward zero, saturating at the int range; 0 for NaN.
int truncatedToInt(double x);
