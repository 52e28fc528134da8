/*
 * Limits flashing in a stream of small RGBA pictures, one pixel per grid cell. admit turns a
 * picture into per-cell linear luminance and red values. judge then counts each cell's direction
 * reversals still inside FLASH_WINDOW, which sit as times in per-cell rings that expire trims.
 * fieldOver asks whether cells at some count cover more than a quarter of a field-sized window.
 * When the whole picture would reach TOO_MANY, admit bisects how far to blend towards it from the
 * shown picture, and take commits the result. judge fills counts_ and turned_, which fieldOver and
 * take read.
 */
#include "core/flash.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ondaleum::core {
namespace {

// sRGB code value → linear light, 0..1.
const std::array<float, 256>& linear() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

bool usable(const FlashGrid& g) {
  return g.cols > 0 && g.rows > 0 && g.cols <= 4096 && g.rows <= 4096 && std::isfinite(g.cellW) &&
         std::isfinite(g.cellH) && g.cellW > 0 && g.cellH > 0;
}

// A pair of opposing transitions is one flash, so 2·FLASH_MAX + 2 transitions make FLASH_MAX + 1
// flashes.
constexpr int TOO_MANY = 2 * FLASH_MAX + 2;  // transitions that make a fourth pair

}  // namespace

FlashGuard::FlashGuard(FlashGrid grid) : grid_(grid) {
  if (!usable(grid_)) grid_ = FlashGrid{};
  cells_ = grid_.cols * grid_.rows;
  lum_.resize(cells_);
  red_.resize(cells_);
  times_.resize(static_cast<std::size_t>(cells_) * 2 * RING);
  shown_.resize(static_cast<std::size_t>(cells_) * 4);
  trial_.resize(shown_.size());
  trialCells_.resize(cells_);
  counts_.resize(cells_);
  turned_.resize(cells_);
  // resize zero-fills sum_, and fieldOver writes only from row 1 and column 1, so row 0 and column
  // 0 stay the zero border of its summed-area table.
  sum_.resize(static_cast<std::size_t>(grid_.cols + 1) * (grid_.rows + 1));
}

void FlashGuard::reset() {
  have_ = false;
  armed_ = false;
  flashes_ = 0;
  most_ = 0;
  std::fill(lum_.begin(), lum_.end(), Track{});
  std::fill(red_.begin(), red_.end(), Track{});
}

void FlashGuard::cellsOf(const std::uint8_t* rgba, std::vector<Cell>& out) const {
  const auto& lin = linear();
  for (int c = 0; c < cells_; ++c) {
    const std::uint8_t* px = rgba + 4 * c;
    const float r = lin[px[0]], g = lin[px[1]], b = lin[px[2]];
    const float total = r + g + b;
    out[c] = Cell{0.2126f * r + 0.7152f * g + 0.0722f * b, 320.0f * std::max(0.0f, r - g - b),
                  total > 0 && r >= static_cast<float>(FLASH_RED_SATURATED) * total};
  }
}

// A turn must move against the current direction from the anchor; with dir 0 any way counts, and
// no change counts as the same way. Luminance needs FLASH_LUM_STEP with the darker end below
// FLASH_DARK_BELOW; red needs more than FLASH_RED_STEP with either end saturated.
bool FlashGuard::turns(const Track& k, float v, bool sat, bool red) {
  const float d = v - k.anchor;
  if (k.dir != 0 && d * static_cast<float>(k.dir) >= 0) return false;  // still moving the same way
  if (red) return std::abs(d) > static_cast<float>(FLASH_RED_STEP) && (sat || k.sat);
  return std::abs(d) >= static_cast<float>(FLASH_LUM_STEP) - 1e-6f &&
         std::min(v, k.anchor) < static_cast<float>(FLASH_DARK_BELOW);
}

void FlashGuard::advance(Track& k, float v, bool sat, bool turned) {
  const float d = v - k.anchor;
  if (turned) {
    k.dir = d > 0 ? 1 : -1;
  } else if (k.dir == 0 || d * static_cast<float>(k.dir) <= 0) {
    return;  // the turning point stays where it was
  }
  k.anchor = v;
  k.sat = sat;
}

void FlashGuard::push(int slot, Track& k, double t) {
  float* ring = times_.data() + static_cast<std::size_t>(slot) * RING;
  // A full ring forgets its oldest transition: the count then stays at RING.
  if (k.count == RING) k.head = static_cast<std::uint8_t>((k.head + 1) % RING);
  else ++k.count;
  ring[(k.head + k.count - 1) % RING] = static_cast<float>(t - t0_);
}

void FlashGuard::expire(int slot, float now) {
  Track& k = slot & 1 ? red_[slot >> 1] : lum_[slot >> 1];
  const float* ring = times_.data() + static_cast<std::size_t>(slot) * RING;
  while (k.count > 0 && now - ring[k.head] >= static_cast<float>(FLASH_WINDOW)) {
    k.head = static_cast<std::uint8_t>((k.head + 1) % RING);
    --k.count;
  }
}

int FlashGuard::judge(const std::vector<Cell>& cells) {
  int most = 0;
  for (int c = 0; c < cells_; ++c) {
    const Cell& v = cells[c];
    const bool tl = turns(lum_[c], v.lum, v.sat, false);
    const bool tr = turns(red_[c], v.red, v.sat, true);
    turned_[c] = static_cast<std::uint8_t>((tl ? 1 : 0) | (tr ? 2 : 0));
    // The counts include the turn this picture would add without committing it; take commits it
    // later from turned_.
    counts_[c] = std::max(lum_[c].count + (tl ? 1 : 0), red_[c].count + (tr ? 1 : 0));
    most = std::max(most, counts_[c]);
  }
  return most;
}

bool FlashGuard::fieldOver(const std::vector<int>& counts, int least) const {
  const int W = grid_.cols, H = grid_.rows, S = W + 1;
  for (int y = 0; y < H; ++y) {
    int row = 0;
    for (int x = 0; x < W; ++x) {
      row += counts[y * W + x] >= least ? 1 : 0;
      sum_[(y + 1) * S + x + 1] = sum_[y * S + x + 1] + row;
    }
  }
  if (sum_[H * S + W] == 0) return false;
  // A quarter of the field's area in cells: with 10×10 cells and a 30×20 field it is 1.5, so two
  // flagged cells in one 3×2 or 2×3 window are over.
  const double quarter = 0.25 * FLASH_FIELD_W * FLASH_FIELD_H / (grid_.cellW * grid_.cellH);
  const double sides[2][2] = {{FLASH_FIELD_W, FLASH_FIELD_H}, {FLASH_FIELD_H, FLASH_FIELD_W}};
  for (const auto& side : sides) {
    // Rounded up: a wider window only makes the absolute area easier to exceed.
    const int fw = std::clamp(static_cast<int>(std::ceil(side[0] / grid_.cellW - 1e-9)), 1, W);
    const int fh = std::clamp(static_cast<int>(std::ceil(side[1] / grid_.cellH - 1e-9)), 1, H);
    for (int y = 0; y + fh <= H; ++y) {
      for (int x = 0; x + fw <= W; ++x) {
        const int n = sum_[(y + fh) * S + x + fw] - sum_[y * S + x + fw] - sum_[(y + fh) * S + x] + sum_[y * S + x];
        if (n > quarter) return true;
      }
    }
  }
  return false;
}

void FlashGuard::take(const std::uint8_t* rgba, const std::vector<Cell>& cells, int most, double t) {
  for (int c = 0; c < cells_; ++c) {
    const Cell& v = cells[c];
    const bool tl = turned_[c] & 1, tr = turned_[c] & 2;
    advance(lum_[c], v.lum, v.sat, tl);
    advance(red_[c], v.red, v.sat, tr);
    if (tl) push(2 * c, lum_[c], t);
    if (tr) push(2 * c + 1, red_[c], t);
  }
  std::copy(rgba, rgba + shown_.size(), shown_.begin());
  // The judged counts are now the shown picture's. A calm picture has no
  // cell near any bar: no field needs looking at.
  most_ = most;
  armed_ = most >= TOO_MANY - 1 && fieldOver(counts_, TOO_MANY - 1);
  flashes_ = -1;
}

int FlashGuard::flashes() const {
  if (flashes_ >= 0) return flashes_;
  // The counts of flashing cells covering more than a quarter of some field
  // shrink as the bar rises: the highest bar still passed, by bisection. No
  // cell reaches a bar above the largest count.
  int lo = 0, hi = most_ + 1;
  // A higher bar flags no more cells, so passing only falls as the bar rises; lo/2 turns
  // transitions into pairs, so a bar of 7 gives 3 flashes.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    (fieldOver(counts_, mid) ? lo : hi) = mid;
  }
  flashes_ = lo / 2;
  return flashes_;
}

int FlashGuard::admit(std::span<const std::uint8_t> rgba, double t, bool limit) {
  // An empty grid, a short buffer or a non-finite time passes the picture through whole (255).
  if (cells_ == 0 || rgba.size() < shown_.size() || !std::isfinite(t)) return 255;
  cellsOf(rgba.data(), trialCells_);
  if (!have_) {
    have_ = true;
    t0_ = t;
    for (int c = 0; c < cells_; ++c) {
      lum_[c] = Track{trialCells_[c].lum, 0, trialCells_[c].sat};
      red_[c] = Track{trialCells_[c].red, 0, trialCells_[c].sat};
    }
    take(rgba.data(), trialCells_, judge(trialCells_), t);
    return 255;
  }
  const float now = static_cast<float>(t - t0_);
  for (int slot = 0; slot < 2 * cells_; ++slot) expire(slot, now);
  const int most = judge(trialCells_);
  // Without `limit` the picture is taken whole, but its transitions are still recorded.
  if (!limit || most < TOO_MANY || !fieldOver(counts_, TOO_MANY)) {
    take(rgba.data(), trialCells_, most, t);
    return 255;
  }
  // Holding the shown picture adds no transition, and the window only ever
  // drops old ones, so share 0 always passes: bisect the largest share that does.
  const auto blend = [&](int j) {
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      const int from = shown_[i], to = rgba[i];
      // Rounds to nearest in either direction: from 0 to 255 at j = 128 gives (32640 + 127) / 255
      // = 128. With j = 0 it gives the shown bytes exactly.
      trial_[i] = static_cast<std::uint8_t>(from + ((to - from) * j + (to >= from ? 127 : -127)) / 255);
    }
    cellsOf(trial_.data(), trialCells_);
  };
  int lo = 0, hi = 255;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    blend(mid);
    const bool over = judge(trialCells_) >= TOO_MANY && fieldOver(counts_, TOO_MANY);
    (over ? hi : lo) = mid;
  }
  // The last share tried may have failed, and blend overwrites trial_ and trialCells_. So the
  // passing share is blended again and judged afresh, which refills turned_ and counts_ for take.
  blend(lo);
  take(trial_.data(), trialCells_, judge(trialCells_), t);
  return lo;
}

}  // namespace ondaleum::core
