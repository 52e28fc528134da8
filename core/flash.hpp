#pragma once
// Flash detection on a reduced picture, after the general-flash and
// red-flash definitions of the three-flashes threshold (WCAG 2.x 2.3.1, from
// ITU-R BT.1702).
//
// The picture arrives as a cols × rows grid of cells, each the mean sRGB
// colour of its patch of the stage (8-bit RGBA, index = 4·(y·cols + x)). Per
// cell, with R, G, B linearised to 0..1:
//
//   relative luminance  L   = 0.2126·R + 0.7152·G + 0.0722·B
//   red value           red = 320·max(0, R − G − B),  saturated when R/(R+G+B) ≥ 0.8
//
// A luminance transition is a move of L by 0.1 or more whose darker end is
// below 0.80; a red transition a move of the red value by more than 20 where
// one end is a saturated red. A move is measured from the last turning point
// of the cell's value (the extreme reached since its last transition), so a
// slow fade is one transition however long it takes, and a flash is a pair
// of opposing transitions. Transitions are remembered for one second.
//
// A cell flashes too often when its transitions of one kind in the last
// second make more than FLASH_MAX pairs, that is 2·FLASH_MAX + 2 or more. The stage is unsafe when the flashing cells
// cover more than a quarter of some 341 × 256 CSS-pixel field (either way
// round): every such field is checked, placed on the cell grid, and where the
// stage is smaller than the field the field is what is left of it on the
// stage, still against a quarter of the whole field's area.
//
// Means of sRGB values are not means of light, so a fine black and white
// pattern reads darker than it looks; the reduced copy is what makes the
// check cheap enough to run on every frame.

#include <cstdint>
#include <span>
#include <vector>

namespace ondaleum::core {

inline constexpr int FLASH_MAX = 3;              // flashes allowed in any one second
inline constexpr double FLASH_LUM_STEP = 0.1;    // of the maximum relative luminance
inline constexpr double FLASH_DARK_BELOW = 0.8;  // the darker state must be below this
inline constexpr double FLASH_RED_STEP = 20.0;   // red value, 0..320
inline constexpr double FLASH_RED_SATURATED = 0.8;
inline constexpr double FLASH_FIELD_W = 341.0;   // CSS px: the 10° field at a typical distance
inline constexpr double FLASH_FIELD_H = 256.0;
inline constexpr double FLASH_WINDOW = 1.0;      // seconds

/** The cell grid of a reduced stage: cols × rows cells of cellW × cellH CSS px. */
struct FlashGrid {
  int cols = 0;
  int rows = 0;
  double cellW = 1;
  double cellH = 1;
};

class FlashGuard {
 public:
  /** A grid with no cells, or with non-finite or non-positive cell sizes, judges nothing: every frame passes. */
  explicit FlashGuard(FlashGrid grid);

  /**
   * Judges the next frame at time t (seconds, not decreasing) and remembers
   * what is shown. With `limit`, returns the largest share j/255 of the
   * change from the frame shown last toward `rgba` that keeps the stage
   * within the threshold; what is remembered is that blend. Without it the
   * frame is always taken whole (a meter). Returns 255 for the first frame.
   */
  int admit(std::span<const std::uint8_t> rgba, double t, bool limit);

  /** Whether the next frame could be limited: the caller then keeps a copy of what is shown. */
  bool armed() const { return armed_; }

  /**
   * The most flashes (pairs of transitions of one kind, rounded down) held in
   * the last second by cells covering more than a quarter of some field.
   */
  int flashes() const;

  const FlashGrid& grid() const { return grid_; }

  /** The picture remembered as shown, RGBA per cell (empty before the first frame). */
  std::span<const std::uint8_t> shown() const {
    return have_ ? std::span<const std::uint8_t>(shown_) : std::span<const std::uint8_t>();
  }

  /** Forgets every frame: the next one starts afresh. */
  void reset();

  // Transitions of one kind held for a cell, at most this many.
  static constexpr int RING = 32;

 private:
  struct Track {
    float anchor = 0;   // value at the last turning point or transition
    std::int8_t dir = 0;  // direction of the last transition: +1, −1, 0 none yet
    bool sat = false;   // the anchor's colour is a saturated red (red track only)
    std::uint8_t head = 0;
    std::uint8_t count = 0;
  };

  struct Cell {
    float lum = 0;
    float red = 0;
    bool sat = false;
  };

  // Whether `v` (with its colour's saturation) is a transition from `k`'s state.
  static bool turns(const Track& k, float v, bool sat, bool red);
  static void advance(Track& k, float v, bool sat, bool turned);
  void push(int slot, Track& k, double t);
  // Drops the transitions of a track that left the window ending at `now`.
  void expire(int slot, float now);
  // Whether the cells holding `least` or more transitions cover more than a quarter of some field.
  bool fieldOver(const std::vector<int>& counts, int least) const;
  // Per cell, the larger count of its two kinds in the window with the
  // transitions `cells` would add (into counts_, and which kinds turn into
  // turned_); returns the largest.
  int judge(const std::vector<Cell>& cells);
  void cellsOf(const std::uint8_t* rgba, std::vector<Cell>& out) const;
  // Makes `cells` (as last judged) the picture shown; `most` is judge's answer.
  void take(const std::uint8_t* rgba, const std::vector<Cell>& cells, int most, double t);

  FlashGrid grid_;
  int cells_ = 0;
  bool have_ = false;
  bool armed_ = false;
  mutable int flashes_ = -1;              // -1 until asked for after a frame
  int most_ = 0;
  std::vector<Track> lum_, red_;
  std::vector<float> times_;              // RING per cell and kind: [cell][kind][RING] seconds since t0_
  double t0_ = 0;
  std::vector<std::uint8_t> shown_;       // the picture remembered as shown, RGBA per cell
  std::vector<std::uint8_t> trial_;       // a blend being judged, RGBA per cell
  std::vector<Cell> trialCells_;
  mutable std::vector<int> sum_;          // summed-area table, index = y·(cols+1) + x
  std::vector<int> counts_;               // judge's counts; after a frame, those of the picture shown
  std::vector<std::uint8_t> turned_;      // per cell, bit 0 luminance and bit 1 red turn (judge's)
};

}  // namespace ondaleum::core
