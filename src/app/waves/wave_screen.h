// Menu item G: the wave height prediction screens, the questions and the
// report, on top of the computations of wave.h.
#pragma once

#include <string_view>

#include "app/gale.h"

namespace galeview::app::waves {

// Shown in colour 12 when the answers lead outside what the equations can
// estimate (no sustained wind left, or a result beyond the 16-bit range).
inline constexpr std::string_view kWaveOutsideEquations =
    " These values are outside what the equations can estimate.";

// Asks the three units and the four values, then shows the report; every
// way out (a refused unit, the report, values outside the equations) ends
// with the Enter pause and comes back to the main menu.
void PredictWaveHeight(Gale& g);

}  // namespace galeview::app::waves
