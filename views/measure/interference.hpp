#pragma once
// Wave Interference: the model's waves as plane waves crossing a 4 m window
// (−2..2 m on both axes, y down the screen) at 343 m/s,
//
//   u(x, y, t) = Σ_j a_j·cos(k_j·(x·dx_j + y·dy_j) − 2π·f_j·t/512 + φ_j),
//
// shaded bronze where u/Σa is positive, cyan where negative, with pale
// seams along its zero lines, dimmed by gain and a vignette.
//
// The 2D fallback samples an n × n grid: node (i, r) (column, row from the
// top) sits at (i·h − 2, r·h − 2) m, h = 4/(n − 1). Per wave slot it keeps
// cos and sin of the spatial phase k_j·(x·dx_j + y·dy_j) + φ_j, recomputed
// only when the slot's frequency changes, so a frame is six multiply-adds
// per node. Pixels are n × n RGBA words (R in the low byte), rows from the
// top.

#include <cmath>
#include <array>
#include <cstdint>
#include <vector>

#include "views/measure/wave_model.hpp"

namespace ondaleum::views::measure {

// Per wave slot (six) the GPU inputs at audio time t: weight, k·dx, k·dy
// and the phase φ_j − 2π·f_j·t/512 reduced modulo 2π in double precision
// (keeping its sign); unused slots are zero.
void gpuWaves(const PartialModel& model, double audioTime, std::array<float, 4 * MAX_PARTIALS>& out) noexcept;

// The per-pixel colour of the GPU path at pixel centre (px, py) of a W × H
// surface (pixel rows from the top), as an RGBA word: the reference for the
// shader, evaluated in double precision.
std::uint32_t gpuPixel(const PartialModel& model, double audioTime, double px, double py, double W, double H) noexcept;

class InterferenceField {
 public:
  // A new model (its waves' frequencies decide which bases are rebuilt);
  // the picture is repainted on the next paint.
  void setModel(const PartialModel& model);
  // Paints the n × n picture at audio time t (NaN counts as 0); only when
  // the side, the model or the time changed. True when it painted.
  bool paint(int n, double audioTime);

  int side() const noexcept { return n_; }
  const std::uint32_t* pixels() const noexcept { return pixels_.data(); }
  const float* field() const noexcept { return field_.data(); }
  // How many bases were recomputed since the start (a cost counter).
  int basisBuilds() const noexcept { return basisBuilds_; }

 private:
  void allocate(int n);
  void basis(int j);

  int n_ = 0;
  PartialModel model_;
  bool dirty_ = true;
  double lastT_ = NAN;
  int basisBuilds_ = 0;
  std::array<double, MAX_PARTIALS> keyF_{};
  std::array<std::vector<float>, MAX_PARTIALS> cos_, sin_;
  std::vector<float> field_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace ondaleum::views::measure
