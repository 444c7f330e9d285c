// Numbers as the sight-tuning commands read them, in their options and in
// a firing table's cells: decimal only, as a person writes them (850,
// -0.5, .25, 8.5e2), finite. Hexadecimal (0x64), inf, nan, a number with
// anything after it (100m, "0.25 s") or around it are refused, each with
// its reason.
#pragma once

#include <string>

enum class NumberReading {
    number,     // read into the value
    notDecimal, // a number C reads, but not written in decimal (0x64, 1p3)
    notFinite,  // inf, nan, or beyond the largest double (1e999)
    notNumber,  // anything else, the empty text included
};

NumberReading readDecimal(const std::string& text, double& value);

// "'TEXT' is not a number", "is not a decimal number" or "is not a finite
// number", for a reading that is not a number.
std::string numberProblem(const std::string& text, NumberReading reading);
