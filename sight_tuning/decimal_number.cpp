/*
 * Reads a number in two passes: strtod finds the value and whether C accepts the whole text, then
 * a scan of its shape tells decimal writing from the other forms C takes. The value is written
 * only when the reading is a number, and numberProblem words the other readings.
 */
#include "decimal_number.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// [+-] digits [. digits] [e [+-] digits], with digits on one side of the
// point at least.
bool decimalShape(const std::string& t)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // `5.` and `.5` each count one digit here and pass, while a point alone counts none and fails.
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == t.size();
}

} // namespace

NumberReading readDecimal(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    // strtod would skip leading blanks, so such text never reaches it; `end` then stays null,
    // which reads as notNumber.
    const double read = text.empty() || std::isspace(static_cast<unsigned char>(text[0]))
                            ? NAN
                            : std::strtod(text.c_str(), &end);
    const bool whole = end != nullptr && *end == '\0';
    if (!whole)
        return NumberReading::notNumber;
    if (!decimalShape(text))
        return std::isfinite(read) ? NumberReading::notDecimal : NumberReading::notFinite;
    // ERANGE with a magnitude of 1 or less is an underflow and is accepted: 1e-400 reads as 0,
    // while 1e999 gives infinity and is refused.
    if (!std::isfinite(read) || (errno == ERANGE && std::fabs(read) > 1))
        return NumberReading::notFinite;
    value = read;
    return NumberReading::number;
}

std::string numberProblem(const std::string& text, NumberReading reading)
{
    // Line breaks (from a quoted cell) shown as \n, so that the message
    // stays one line.
    std::string shown;
    for (const char c : text)
        shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    const std::string quoted = "'" + shown + "'";
    switch (reading) {
    case NumberReading::notDecimal:
        return quoted + " is not a decimal number";
    case NumberReading::notFinite:
        return quoted + " is not a finite number";
    default:
        return quoted + " is not a number";
    }
}
