// A gun's firing table: CSV with the header range_m,time_s (columns in any
// order, others ignored) and one row per range.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct FiringTableRow {
    double range; // m
    double time;  // s
};

struct FiringTable {
    std::vector<FiringTableRow> rows;
    // Empty when the table is sound; otherwise one line that names the row
    // (line 1 is the header).
    std::string error;
};

// Reads a table and checks it: both columns there, every cell a number,
// ranges increasing, no negative time, at least two rows.
FiringTable readFiringTable(std::istream& in);
