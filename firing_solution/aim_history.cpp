/*
 * Keeps up to three timed answers, oldest first, and extrapolates flight time and direction from
 * them as the next search's starting guess. remember settles count before its final write, so that
 * the write lands in the newest slot. leadAt needs at least one kept answer, and passes the
 * sensitivity on without extrapolating it.
 */
#include "aim_history.h"

void remember(AimHistory& history, const Intercept& answer, bool followed, double time)
{
    if (!answer.found) {
        history.count = 0;
        return;
    }
    const AimPoint point{time, answer.next.flightTime, answer.next.direction};
    if (!followed) {
        history.count = 1;
    } else if (!(time > history.points[history.count - 1].at)) {
        // The same moment again (or an earlier one): the newest is replaced.
    } else if (history.count < static_cast<int>(history.points.size())) {
        ++history.count;
    } else {
        history.points[0] = history.points[1];
        history.points[1] = history.points[2];
    }
    history.points[history.count - 1] = point;
    history.sensitivity = answer.next.sensitivity;
}

AimHint leadAt(const AimHistory& history, double time)
{
    // Lagrange's form: each kept answer weighted by its basis polynomial.
    double flightTime = 0;
    Vector3 direction{0, 0, 0};
    for (int i = 0; i < history.count; ++i) {
        const AimPoint& p = history.points[i];
        // Answers kept for 0, 1 and 2 s and asked for 3 s weigh 1, -3 and 3.
        double weight = 1;
        for (int j = 0; j < history.count; ++j)
            if (j != i)
                weight = weight * (time - history.points[j].at) / (p.at - history.points[j].at);
        flightTime = flightTime + weight * p.flightTime;
        direction = direction + weight * p.direction;
    }
    // The fallback when the curve overshoots; the negated tests send NaN here too.
    const AimPoint& newest = history.points[history.count - 1];
    if (!(flightTime > 0 && flightTime <= maxFlightTime) || !(length(direction) > 0))
        return {newest.flightTime, newest.direction, history.sensitivity};
    return {flightTime, (1.0 / length(direction)) * direction, history.sensitivity};
}
