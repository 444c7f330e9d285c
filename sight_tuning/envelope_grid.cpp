// sight-envelope's grid: its cases, how many there are, and their targets.
#include "envelope.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// The cases at one range and speed: a standing target once, a moving one
// at every aspect.
std::size_t casesAtSpeed(const EnvelopeOptions& o, double speed)
{
    return speed == 0 ? 1 : o.aspects.size();
}

} // namespace

double envelopeCaseCount(const EnvelopeOptions& o)
{
    double atEachRange = 0;
    for (double speed : o.speeds)
        atEachRange += static_cast<double>(casesAtSpeed(o, speed));
    return static_cast<double>(o.ranges.size()) * atEachRange;
}

std::vector<EnvelopeCase> envelopeGrid(const EnvelopeOptions& o)
{
    std::vector<EnvelopeCase> cases;
    for (double range : o.ranges)
        for (double speed : o.speeds)
            for (std::size_t a = 0; a < casesAtSpeed(o, speed); ++a) {
                EnvelopeCase c{};
                c.range = range, c.speed = speed, c.aspect = speed == 0 ? 0 : o.aspects[a];
                cases.push_back(c);
            }
    return cases;
}

Target targetOf(const EnvelopeOptions& o, const EnvelopeCase& c)
{
    const double a = c.aspect * pi / 180, turn = o.turn * standardGravity;
    const Vec3 velocity{c.speed * std::cos(a), 0, c.speed * std::sin(a)};
    const Vec3 acceleration = c.speed > 0 ? Vec3{-turn * std::sin(a), 0, turn * std::cos(a)} : Vec3{0, 0, 0};
    return {{c.range, o.height, 0}, velocity, acceleration};
}
