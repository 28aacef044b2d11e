// Small text helpers of the driver: blank trimming and the blank-line test.
#pragma once

#include <string>

// Removes leading and trailing space characters (code 32 only; tabs stay).
void trim(std::string& str);

// 1 when every character is white space by isspace (the empty string included).
int isEmpty(const char* str);
