#pragma once
// Which rotations and mirror lines map a picture onto itself. The picture is
// a square intensity grid (cell (x, y) at data[y·n + x]); resemblance is the
// Pearson correlation, over the largest inscribed disc, of the [1 2 1]/4
// smoothed grid with its image under the rotation or reflection (bilinear
// samples about the centre (n − 1)/2). Rotation orders 2, 3, 4, 5, 6, 8, 12
// are tested; the largest that reaches 0.78 is the order. Mirror lines are
// probed every 7.5° and refined to within 0.47°; one that reaches 0.78 makes
// the group dihedral. Only the listed orders are tested, so a label may name
// a subgroup of the figure's true symmetry (a 9-petal rose reads D3).

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace ondaleum::overlays {

inline constexpr std::array<int, 7> ROTATION_ORDERS{2, 3, 4, 5, 6, 8, 12};
inline constexpr double MIN_CORRELATION = 0.78;

struct Symmetry {
  int n = 1;              // rotation order found: 1, 2, 3, 4, 5, 6, 8 or 12
  bool dihedral = false;  // a mirror line through the centre was found
  double corr = 0;        // n > 1: the correlation of the rotation by 360°/n; n = 1: the best seen, ≥ 0
  std::string label() const;  // "C1" … "D12"
};

// The classifier keeps scratch for one grid side and reuses it: one caller
// at a time.
class Classifier {
 public:
  // The flat result (C1, corr 0) for a grid with n < 8, fewer than n·n
  // values, a nearly uniform picture or NaN values.
  Symmetry classify(std::span<const float> data, int n);

 private:
  void prepare(int n);
  double correlation(double m00, double m01, double m10, double m11) const;

  int n_ = 0;
  std::vector<int> idx_;
  std::vector<float> dx_, dy_;
  std::vector<double> a_;
  std::vector<float> s_, t_;
  double va_ = 0;
};

// The analogue sentence of a symmetry record.
std::string analoguesFor(const Symmetry& sym);

}  // namespace ondaleum::overlays
