// A gun's firing table: CSV with the header range_m,time_s (columns in any
// order, others ignored) and one row per range. A UTF-8 byte order mark,
// cells in double quotes (RFC 4180: holding commas, doubled quotes and
// line breaks), CRLF line ends, blank lines and comment lines (starting
// with #) are accepted; a quote left open is refused.
#pragma once

#include "drag_function.h"

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

struct FiringTableRow {
    double range;     // m
    double time;      // s
    std::size_t line; // in the file, the header being line 1
};

struct FiringTable {
    std::vector<FiringTableRow> rows;
    // The step the times are written to (0.001 for "1.234"), the largest
    // over the rows; 0 where a time is written with an exponent.
    double timeResolution = 0;
    // Empty when the table is sound; otherwise one line that names the row
    // (line 1 is the header).
    std::string error;
};

// Two named columns of such a CSV file, every cell a decimal number with
// nothing after it: each row's numbers, as written, and its line; or why
// not, naming the row.
struct ColumnPair {
    double first, second;
    std::string firstText, secondText;
    std::size_t line;
};
struct ColumnPairs {
    std::vector<ColumnPair> rows;
    std::size_t lastLine = 1;
    std::string error;
};
ColumnPairs readColumnPairs(std::istream& in, const std::string& first, const std::string& second);

// A round's drag table in the same form, with the header mach,cd: Mach
// numbers from 0 up and increasing, coefficients of 0 or more, 2 to 256
// rows. Empty where the table is sound, or why not, naming the row.
std::string readMachTable(std::istream& in, DragFunction& rows);

// Reads a table and checks it: both columns there, every cell a decimal
// number with nothing after it, ranges above 0 and increasing, times above 0 and
// increasing with range, at least two rows.
FiringTable readFiringTable(std::istream& in);
