// The pinned aiming results as the calls that give them, in the order to
// make them: one loop for the Linux suite (through real Lua) and the
// Windows suite (through the DLL).
#pragma once

#include "bits.h"
#include "pins/quessar_pins.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

struct PinnedCall {
    std::size_t pin;                // index into quessar_pins::pinnedAims, for messages
    std::vector<double> quaternion; // prepareR's arguments first; none for the zero matrix
    const char* function;
    std::vector<double> arguments;
    std::array<double, 3> results;  // azimuth, elevation, range
};

// The zero-matrix pins come first, while a freshly loaded module has had
// no prepareR; then each of the others after its own prepareR.
inline std::vector<PinnedCall> pinnedCalls()
{
    using quessar_pins::pinnedAims;
    std::vector<PinnedCall> calls;
    for (bool zeroMatrix : {true, false}) {
        for (std::size_t i = 0; i < std::size(pinnedAims); ++i) {
            const quessar_pins::PinnedAim& pin = pinnedAims[i];
            if (pin.zeroMatrix != zeroMatrix)
                continue;
            PinnedCall call{i, {}, pin.lead ? "calcAzAndEl" : "calcAzAndElDirect", {}, {}};
            if (!pin.zeroMatrix)
                for (std::uint64_t bits : pin.quaternion)
                    call.quaternion.push_back(fromBits(bits));
            for (int a = 0; a < (pin.lead ? 11 : 3); ++a)
                call.arguments.push_back(fromBits(pin.arguments[a]));
            for (int r = 0; r < 3; ++r)
                call.results[r] = fromBits(pin.results[r]);
            calls.push_back(call);
        }
    }
    return calls;
}

inline std::string describe(const PinnedCall& call)
{
    return "pinned case " + std::to_string(call.pin) + " (" + call.function + ")";
}
