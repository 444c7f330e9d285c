// The survey of a named round's flight against the sight-tuning
// reference's (RK4 at 0.1 ms, code of its own), as the flight's comment in
// firing_solution/plane_flight.cpp gives it: random rounds (50 to 350 g,
// 12.7 to 33 mm) at 600 to 1200 m/s, fired at -30 to 60 degrees from 0 to
// 15 km in still air; 300 flights of G1 and G7 rounds to 10 s, 100 of 10
// to 30 s, and 400 on a made-up table of wide rows. Prints each set's
// median and worst distance between the two rounds at the flight's end.
#include "plane_flight.h"
#include "round.h"
#include "drag_function.h"
#include "trajectory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> u;
    struct Set {
        const char* what;
        int flights;
        double shortest, longest; // s
        bool wideRows;
    };
    const DragFunction wide{{0.5, 0.16}, {0.9, 0.18}, {1.0, 0.33}, {1.2, 0.38}, {2.0, 0.30}, {4.0, 0.22}};
    for (const Set& set : {Set{"G1 and G7 to 10 s", 300, 0.2, 10, false}, Set{"G1 and G7, 10 to 30 s", 100, 10, 30, false},
                           Set{"wide rows to 10 s", 400, 0.2, 10, true}}) {
        std::vector<double> apart;
        for (int i = 0; i < set.flights; ++i) {
            const DragFunction drag = set.wideRows ? wide : standardDragFunction(u(random) < 0.5 ? "G1" : "G7");
            const double mass = 0.05 + 0.3 * u(random), calibre = 0.0127 + 0.02 * u(random);
            const double altitude = 15000 * u(random);
            const double v0 = 600 + 600 * u(random), elevation = (-30 + 90 * u(random)) * M_PI / 180;
            const double time = set.shortest + (set.longest - set.shortest) * u(random);
            Round round{mass, calibre, 1.0, {}};
            round.table.rows = static_cast<int>(drag.size());
            for (std::size_t j = 0; j < drag.size(); ++j) {
                round.table.mach[j] = drag[j].mach;
                round.table.cd[j] = drag[j].cd;
            }
            withProducts(round.table);
            const DragLaw law = roundDrag(round, Air{altitude, 0}, v0, v0, 0);
            const Flight flown = fly(law, v0 * std::cos(elevation), v0 * std::sin(elevation), time);
            const NamedRound reference{mass, calibre, 1.0, drag, altitude, 0};
            const Ballistics b{0, standardGravity, 1e-4, {0, 0, 0}, &reference};
            const FlightState end = fly(b, Vec3{v0 * std::cos(elevation), v0 * std::sin(elevation), 0}, time).back();
            apart.push_back(std::hypot(flown.round.x - end.position.x1, flown.round.y - end.position.x2));
        }
        std::sort(apart.begin(), apart.end());
        std::printf("%s: %d flights, median %.4f mm, worst %.4f mm\n", set.what, set.flights,
                    1e3 * apart[apart.size() / 2], 1e3 * apart.back());
    }
}
