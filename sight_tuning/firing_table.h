// A gun's firing table: CSV with the header range_m,time_s (columns in any
// order, others ignored) and one row per range. A UTF-8 byte order mark,
// cells in double quotes (RFC 4180: holding commas, doubled quotes and
// line breaks), CRLF line ends, blank lines and comment lines (starting
// with #) are accepted; a quote left open is refused.
#pragma once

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

// Reads a table and checks it: both columns there, every cell a decimal
// number with nothing after it, ranges above 0 and increasing, times above 0 and
// increasing with range, at least two rows.
FiringTable readFiringTable(std::istream& in);
