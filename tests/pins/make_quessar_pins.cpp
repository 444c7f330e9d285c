// Writes quessar_pins.h: aiming inputs with their exact results, computed
// here independently of the module, step by step in the documented order
// of operations. Run once and checked in; the suite compares the module's
// results with them bit for bit.
//   make_quessar_pins > quessar_pins.h
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Case {
    bool zeroMatrix;
    double q[4];        // prepareR(x, y, z, w)
    bool lead;          // calcAzAndEl, else calcAzAndElDirect
    double args[11];
    double results[3];  // azimuth, elevation, range
};

constexpr double pi = 3.141592653589793;

void compute(Case& c)
{
    double s[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (!c.zeroMatrix) {
        const double x = c.q[0], y = c.q[1], z = c.q[2], w = c.q[3];
        s[0] = 1.0 - 2.0 * (y * y + z * z);
        s[1] = 2.0 * (x * y + w * z);
        s[2] = 2.0 * (x * z - w * y);
        s[3] = 2.0 * (x * y - w * z);
        s[4] = 1.0 - 2.0 * (x * x + z * z);
        s[5] = 2.0 * (y * z + w * x);
        s[6] = 2.0 * (x * z + w * y);
        s[7] = 2.0 * (y * z - w * x);
        s[8] = 1.0 - 2.0 * (x * x + y * y);
    }
    const double* g = c.args;
    const double r = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    double e1 = g[0], e2 = g[1], e3 = g[2], o1 = 0, o2 = 0, o3 = 0;
    if (c.lead) {
        const double k = g[9], v0 = g[10];
        const double t = (std::exp(k * r) - 1.0) / (v0 * k);
        e1 = g[0] + g[3] * t;
        e2 = g[1] + g[4] * t + 4.905 * t * t;
        e3 = g[2] + g[5] * t;
        o1 = g[6];
        o2 = g[7];
        o3 = g[8];
    }
    double a = s[0] * e1 + s[1] * e2 + s[2] * e3;
    double b = s[3] * e1 + s[4] * e2 + s[5] * e3;
    double cc = s[6] * e1 + s[7] * e2 + s[8] * e3;
    if (c.lead) {
        a = a + o1;
        b = b + o2;
        cc = cc + o3;
    }
    const double h = std::sqrt(a * a + cc * cc);
    c.results[0] = std::atan2(cc, a) * 180.0 / pi;
    c.results[1] = -std::atan2(b, h) * 180.0 / pi;
    c.results[2] = r;
}

// NaNs as the one quiet NaN: their sign and payload depend on the compiler
// (folded at compile time or computed by the CPU), and every NaN counts as
// equal to every other.
std::uint64_t bits(double v)
{
    if (std::isnan(v))
        return 0x7ff8000000000000u;
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void print(const double* values, int n)
{
    std::printf("{");
    for (int i = 0; i < n; ++i)
        std::printf("%s0x%016llxu", i ? ", " : "", static_cast<unsigned long long>(bits(values[i])));
    std::printf("}");
}

} // namespace

int main()
{
    std::mt19937_64 random(20261218);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    std::vector<Case> cases;

    for (int i = 0; i < 120; ++i) {
        Case c{};
        double q[4] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // A few quaternions left unnormalised, as prepareR takes them.
        const double scale = i % 10 == 9 ? 1.3 : 1.0 / length;
        for (int j = 0; j < 4; ++j)
            c.q[j] = q[j] * scale;
        c.lead = i % 2 == 1;
        for (int j = 0; j < 3; ++j)
            c.args[j] = uniform(-3000, 3000);
        if (c.lead) {
            for (int j = 3; j < 6; ++j)
                c.args[j] = uniform(-300, 300);
            for (int j = 6; j < 9; ++j)
                c.args[j] = uniform(-5, 5);
            c.args[9] = uniform(1e-4, 2e-3);
            c.args[10] = uniform(300, 1200);
        }
        cases.push_back(c);
    }
    const double negZero = -1 / HUGE_VAL;
    const Case edges[] = {
        // No drag with a muzzle speed: NaN angles, the range still right.
        {false, {0, 0, 0, 1}, true, {300, 40, -120, 10, 0, 5, 0, 0, 0, 0, 850}, {}},
        {false, {0.1, 0.7, -0.1, 0.7}, true, {1000, 200, 0, 0, 0, 0, 1, 2, 3, 0, 1030}, {}},
        // A body-axis-2 component of -0: elevation +0.
        {false, {0, 0, 0, 1}, false, {-100, negZero, -5}, {}},
        // The zero matrix of a module never given an orientation.
        {true, {}, false, {1, 2, 3}, {}},
        {true, {}, true, {100, 0, 0, 0, 0, 0, 10, 0, 5, 0.001, 800}, {}},
        {true, {}, true, {-250, 30, 77, 40, -3, 12, -2.5, 1.25, -0.75, 0.0008, 850}, {}},
    };
    cases.insert(cases.end(), std::begin(edges), std::end(edges));

    std::printf("// Made by make_quessar_pins.cpp; do not edit. Aiming inputs and their exact\n"
                "// results as IEEE-754 bit patterns.\n#pragma once\n\n#include <cstdint>\n\n"
                "namespace quessar_pins {\n\nstruct PinnedAim {\n    bool zeroMatrix;\n"
                "    std::uint64_t quaternion[4];\n    bool lead;\n    std::uint64_t arguments[11];\n"
                "    std::uint64_t results[3];\n};\n\ninline constexpr PinnedAim pinnedAims[] = {\n");
    for (Case& c : cases) {
        compute(c);
        std::printf("    {%s, ", c.zeroMatrix ? "true" : "false");
        print(c.q, 4);
        std::printf(", %s, ", c.lead ? "true" : "false");
        print(c.args, 11);
        std::printf(", ");
        print(c.results, 3);
        std::printf("},\n");
    }
    std::printf("};\n\n} // namespace quessar_pins\n");
}
