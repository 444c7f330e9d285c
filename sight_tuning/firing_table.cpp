/*
 * Reads CSV text into checked number pairs and builds firing tables and drag tables from them.
 * nextRecord gathers the lines of one record, cells splits it, and readColumnPairs picks two
 * columns by header name and converts them; readFiringTable and readMachTable then add their own
 * rules on sign, order and row count. Problems come back as text naming a row, not as exceptions,
 * so callers must look at the error before using the rows. The line count lives in the caller of
 * nextRecord and has to be passed on unchanged from call to call.
 */
#include "firing_table.h"

#include "decimal_number.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    // Text of blanks alone has no first character to keep and gives an empty string; without that
    // test, substr would throw on npos.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The cells of a line, as RFC 4180 writes them: separated by commas; a
// quoted cell may hold commas, and a doubled quote stands for one. Spaces
// around a cell are dropped. A quoted cell may hold line breaks (the
// record then spans lines: nextRecord).
std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    // Each turn reads one cell and leaves i at its comma, or at npos after the last. A trailing
    // comma therefore yields one more, empty cell: "1,2," gives three.
    for (;;) {
        std::string cell;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i < line.size() && line[i] == '"') {
            // A doubled quote adds one quote and skips its partner; a single one ends the quoted
            // part. "a""b" in quotes thus reads a"b, and commas on the way are plain text.
            for (++i; i < line.size(); ++i) {
                if (line[i] != '"') {
                    cell += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            // What follows the closing quote up to the comma stays, so that
            // a cell such as "100"m is not taken for 100.
            const std::size_t comma = line.find(',', i);
            cell += trimmed(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            i = comma;
        } else {
            const std::size_t comma = line.find(',', i);
            cell = trimmed(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            i = comma;
        }
        out.push_back(cell);
        if (i == std::string::npos)
            return out;
        // Steps over the comma. i may now equal the line's length, which find and substr both
        // accept, giving the empty last cell.
        ++i;
    }
}

bool ignored(const std::string& line)
{
    // Only the first character that is not blank decides, so a # further along is data, and a line
    // of commas alone is not blank but a row of empty cells.
    const auto first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

// The step of a number as written: 10^-(digits after the point), 0 with an
// exponent.
double resolution(const std::string& cell)
{
    if (cell.find_first_of("eE") != std::string::npos)
        return 0;
    const auto point = cell.find('.');
    // "1.234" has 5 characters with the point at index 1, so 5 - 1 - 1 = 3 digits and a step of
    // 0.001; "12" has no point and a step of 1.
    return point == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(cell.size() - point - 1));
}


FiringTable failure(std::size_t line, const std::string& what)
{
    FiringTable table;
    table.error = "row " + std::to_string(line) + ": " + what;
    return table;
}

} // namespace

// The next record from `in`, from the line after `number` on: a line, and
// the lines after it while a quoted cell is open (RFC 4180: a quoted cell
// may hold line breaks), joined by line breaks. `number` becomes the
// record's first line. False at the end; `open` where the end came inside
// a quote.
bool nextRecord(std::istream& in, std::string& record, std::size_t& number, std::size_t& lines, bool& open)
{
    number = number + lines;
    lines = 0;
    open = false;
    if (!std::getline(in, record))
        return false;
    lines = 1;
    // Returned before quotes are counted, so a lone quote in a comment line does not swallow the
    // lines after it.
    if (ignored(record))
        return true;
    // Doubled quotes add two: the count's parity tells an open quote.
    std::size_t quotes = static_cast<std::size_t>(std::count(record.begin(), record.end(), '"'));
    std::string line;
    while (quotes % 2 == 1) {
        if (!std::getline(in, line)) {
            open = true;
            return true;
        }
        ++lines;
        record += "\n" + line;
        quotes += static_cast<std::size_t>(std::count(line.begin(), line.end(), '"'));
    }
    return true;
}

ColumnPairs readColumnPairs(std::istream& in, const std::string& first, const std::string& second)
{
    ColumnPairs pairs;
    // Drops the rows read so far, so a result with an error never carries part of a table.
    const auto failed = [&](std::size_t line, const std::string& what) {
        pairs.rows.clear();
        pairs.error = "row " + std::to_string(line) + ": " + what;
        return pairs;
    };
    std::string line;
    // Starting from 0 and 1 makes nextRecord number the first record 1.
    std::size_t number = 0, lines = 1;
    bool open = false;
    do {
        if (!nextRecord(in, line, number, lines, open))
            return failed(1, "no header (expected " + first + "," + second + ")");
        // The byte order mark must go before the line is tested or split; otherwise a leading #
        // would not be seen and the first column's name would not match.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
    } while (!open && ignored(line));
    if (open)
        return failed(number, "a quoted cell opened here is not closed");
    const std::vector<std::string> header = cells(line);
    // header.size() stands for "not found", as no valid index can equal it.
    std::size_t firstColumn = header.size(), secondColumn = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        // Any repeated name is refused, even in a column that is not read; only empty names may
        // repeat.
        for (std::size_t j = 0; j < i; ++j)
            if (header[j] == header[i] && !header[i].empty())
                return failed(number, "column " + header[i] + " appears twice");
        if (header[i] == first)
            firstColumn = i;
        else if (header[i] == second)
            secondColumn = i;
    }
    if (firstColumn == header.size())
        return failed(number, "missing column " + first);
    if (secondColumn == header.size())
        return failed(number, "missing column " + second);

    while (nextRecord(in, line, number, lines, open)) {
        if (open)
            return failed(number, "a quoted cell opened here is not closed");
        if (ignored(line))
            continue;
        const std::vector<std::string> row = cells(line);
        // A row may be shorter than the header as long as it reaches both wanted columns, but not
        // longer, since an extra comma could have shifted its cells.
        if (row.size() > header.size())
            return failed(number, std::to_string(row.size()) + " cells, more than the header's " +
                                      std::to_string(header.size()));
        if (row.size() <= firstColumn)
            return failed(number, "missing column " + first);
        if (row.size() <= secondColumn)
            return failed(number, "missing column " + second);
        ColumnPair r{0, 0, row[firstColumn], row[secondColumn], number};
        const NumberReading firstRead = readDecimal(r.firstText, r.first),
                            secondRead = readDecimal(r.secondText, r.second);
        if (firstRead != NumberReading::number)
            return failed(number, first + " " + numberProblem(r.firstText, firstRead));
        if (secondRead != NumberReading::number)
            return failed(number, second + " " + numberProblem(r.secondText, secondRead));
        pairs.rows.push_back(r);
    }
    // The failed last call left number one past the end and lines at 0: after a file of 3 lines, 4
    // + 0 - 1 = 3.
    pairs.lastLine = number + lines - 1;
    return pairs;
}

FiringTable readFiringTable(std::istream& in)
{
    const ColumnPairs pairs = readColumnPairs(in, "range_m", "time_s");
    if (!pairs.error.empty()) {
        FiringTable table;
        table.error = pairs.error;
        return table;
    }
    FiringTable table;
    for (const ColumnPair& p : pairs.rows) {
        const std::size_t number = p.line;
        const std::string &range = p.firstText, &time = p.secondText;
        const FiringTableRow r{p.first, p.second, number};
        // Written as a negation so that NaN would be refused too; the checks below do the same.
        if (!(r.range > 0))
            return failure(number, "range_m " + range + " is not above 0");
        if (!(r.time > 0))
            return failure(number, "time_s " + time + " is not above 0");
        if (!table.rows.empty() && !(r.range > table.rows.back().range))
            return failure(number, "range_m " + range + " does not increase");
        if (!table.rows.empty() && !(r.time > table.rows.back().time))
            return failure(number, "time_s " + time + " does not increase with the range");
        // Takes the step from the text, since the number has lost its trailing zeros. The coarsest
        // time wins: "1.2" and "1.234" give 0.1. A time with an exponent adds 0 and leaves the
        // maximum as it was.
        table.timeResolution = std::max(table.timeResolution, resolution(time));
        table.rows.push_back(r);
    }
    if (table.rows.size() < 2)
        return failure(pairs.lastLine, "fewer than two rows: a fit needs two or more");
    return table;
}

std::string readMachTable(std::istream& in, DragFunction& rows)
{
    const ColumnPairs pairs = readColumnPairs(in, "mach", "cd");
    if (!pairs.error.empty())
        return pairs.error;
    // Cleared only once the columns have been read. A later error leaves the rows accepted up to
    // then, so the caller may use them only when the returned text is empty.
    rows.clear();
    for (const ColumnPair& p : pairs.rows) {
        const std::string where = "row " + std::to_string(p.line) + ": ";
        if (!(p.first >= 0))
            return where + "mach " + p.firstText + " is below 0";
        // Strictly increasing Mach numbers rule out duplicates, so no two neighbouring rows are
        // zero apart.
        if (!rows.empty() && !(p.first > rows.back().mach))
            return where + "mach " + p.firstText + " does not increase";
        if (!(p.second >= 0))
            return where + "cd " + p.secondText + " is below 0";
        rows.push_back({p.first, p.second});
    }
    if (rows.size() < 2 || rows.size() > 256)
        return "row " + std::to_string(pairs.lastLine) + ": " + std::to_string(rows.size()) +
               " rows: a drag table has 2 to 256";
    return "";
}
