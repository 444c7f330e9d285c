#include "firing_table.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ','))
        out.push_back(cell);
    if (!line.empty() && line.back() == ',')
        out.emplace_back();
    for (std::string& c : out) {
        const auto first = c.find_first_not_of(" \t\r");
        const auto last = c.find_last_not_of(" \t\r");
        c = first == std::string::npos ? std::string() : c.substr(first, last - first + 1);
    }
    return out;
}

bool toNumber(const std::string& cell, double& value)
{
    if (cell.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(cell.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

FiringTable failure(std::size_t line, const std::string& what)
{
    return {{}, "row " + std::to_string(line) + ": " + what};
}

} // namespace

FiringTable readFiringTable(std::istream& in)
{
    std::string line;
    if (!std::getline(in, line))
        return failure(1, "no header (expected range_m,time_s)");
    const std::vector<std::string> header = cells(line);
    std::size_t rangeColumn = header.size(), timeColumn = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == "range_m")
            rangeColumn = i;
        else if (header[i] == "time_s")
            timeColumn = i;
    }
    if (rangeColumn == header.size())
        return failure(1, "missing column range_m");
    if (timeColumn == header.size())
        return failure(1, "missing column time_s");

    FiringTable table;
    for (std::size_t number = 2; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        const std::vector<std::string> row = cells(line);
        if (row.size() <= rangeColumn)
            return failure(number, "missing column range_m");
        if (row.size() <= timeColumn)
            return failure(number, "missing column time_s");
        FiringTableRow r{};
        if (!toNumber(row[rangeColumn], r.range))
            return failure(number, "range_m '" + row[rangeColumn] + "' is not a number");
        if (!toNumber(row[timeColumn], r.time))
            return failure(number, "time_s '" + row[timeColumn] + "' is not a number");
        if (!table.rows.empty() && !(r.range > table.rows.back().range))
            return failure(number, "range_m " + row[rangeColumn] + " does not increase");
        if (r.time < 0)
            return failure(number, "time_s " + row[timeColumn] + " is negative");
        table.rows.push_back(r);
    }
    if (table.rows.size() < 2)
        return failure(1 + table.rows.size(), "fewer than two rows: a fit needs two or more");
    return table;
}
