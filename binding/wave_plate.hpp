#pragma once
// The one live Chladni plate of core.wasm, shared by the sand and Turing
// growth exports (the growth seeds from the plate the sand lies on).

#include <cstdint>
#include <span>
#include <vector>

#include "core/interval.hpp"
#include "views/wave/chladni.hpp"

namespace ondaleum::binding {

ondaleum::views::ChladniPlate& livePlate();

// An interleaved float64 peak list [f0, a0, f1, a1, ...] as peaks.
std::vector<ondaleum::core::Peak> peaksAt(const double* p, int n);

}  // namespace ondaleum::binding
