// The DLLs' results against the Linux modules' over random calls.
#include "bits.h"
#include "platform/platform_results.h"
#include "platform/random_calls.h"
#include "windows_module.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

// How far the DLLs' results are from the Linux modules' over random calls
// (platform_results.h): measured and printed, and held to what the README
// says. Each differs in the last bits at most, where the two math
// libraries round apart; solve answers or refuses alike.
TEST(Platforms, ResultsAgreeWithLinuxToTheLastBits)
{
    Module quessar(L"Melquist.dll", "luaopen_Quessar", "Quessar");
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    quessar.call("prepareR", {0.1, 0.7, -0.1, 0.7});
    solver.call("prepareR", {0.1, 0.7, -0.1, 0.7});
    RandomCalls calls;
    int quessarDiffering = 0, solveDiffering = 0, answered = 0;
    std::uint64_t quessarUlps = 0, solveUlps = 0;
    // One call's results against Linux's: whether any differs, and the
    // largest distance kept in `worst`.
    const auto compare = [](const double* expected, const std::vector<double>& got, std::uint64_t& worst) {
        bool differs = false;
        for (std::size_t j = 0; j < got.size(); ++j) {
            const std::uint64_t ulps = ulpDistance(expected[j], got[j]);
            worst = std::max(worst, ulps);
            differs = differs || ulps > 0;
        }
        return differs;
    };
    for (int i = 0; i < platform_results::quessarCalls; ++i) {
        const std::vector<double> r = quessar.call("calcAzAndEl", calls.aiming());
        ASSERT_EQ(r.size(), 3u);
        quessarDiffering += compare(platform_results::quessar[i], r, quessarUlps);
    }
    for (int i = 0; i < platform_results::solveCalls; ++i) {
        const std::vector<double> r = solver.call("solve", calls.solving());
        const bool linuxAnswered = platform_results::solve[i][3] >= 0;
        ASSERT_EQ(r.size() == 4, linuxAnswered) << "solve call " << i << " answers on one platform only";
        if (!linuxAnswered)
            continue;
        ++answered;
        solveDiffering += compare(platform_results::solve[i], r, solveUlps);
    }
    std::printf("calcAzAndEl: %d of %d calls differ from Linux, by at most %llu ulp; solve: %d of %d answers, "
                "by at most %llu ulp\n",
                quessarDiffering, platform_results::quessarCalls, static_cast<unsigned long long>(quessarUlps),
                solveDiffering, answered, static_cast<unsigned long long>(solveUlps));
    EXPECT_LE(quessarUlps, 16u);
    EXPECT_LE(solveUlps, 100000u);
}

