#pragma once
// Reading a scale in the Scala text format (.scl), the common interchange
// format of tunings:
//
//   ! a comment (any line whose first non-blank character is "!")
//   the description (the first other line; may be empty)
//   the number of notes
//   one pitch per line, the last being the period (the interval at which
//   the scale repeats: 2/1 for most, 3/1 for Bohlen–Pierce)
//
// A pitch is in cents when it holds a period ("386.314"), otherwise a ratio
// "p/q" or a whole number ("2" = 2/1). Text after the value is ignored
// ("5/4 major third"). Degree 0, the root (1/1), is implicit.
//
// The reader reads only the bytes it is given; every count and size is
// bounded, and a refusal names the line at fault (counted from 1, comment
// lines included).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ondaleum::core {

// The largest file, number of notes and pitch this reader accepts. Published
// scales are a few kilobytes with at most a few hundred notes.
inline constexpr std::size_t SCALA_MAX_BYTES = 256 * 1024;
inline constexpr int SCALA_MAX_NOTES = 1200;
inline constexpr double SCALA_MAX_CENTS = 4800;  // four octaves
// A description longer than this many bytes is cut (at a character) with "…".
inline constexpr std::size_t SCALA_MAX_DESCRIPTION = 480;
// Terms of a ratio stay below 10^15, so they are exact in a double.
inline constexpr std::int64_t SCALA_MAX_TERM = 999'999'999'999'999;

// One note of the scale above the root: its size in cents and, when the
// file gave it as a ratio, that ratio in lowest terms (q = 0 when given in
// cents).
struct ScalePitch {
  double cents;
  std::int64_t p = 0;
  std::int64_t q = 0;
};

struct Scale {
  std::string description;          // valid UTF-8, control characters as spaces
  std::vector<ScalePitch> pitches;  // ascending; the last is the period
};

// A refusal: the message names the line when there is one (line 0 for the
// file as a whole: empty or too large).
struct ScalaError {
  int line = 0;
  std::string message;
};

struct ScalaRead {
  std::optional<Scale> scale;  // present on success
  ScalaError error;            // meaningful when scale is absent
};

ScalaRead readScala(std::span<const std::uint8_t> bytes);

// The reading as one JSON object: {"description": …, "pitches": [{"cents":
// …, "p": …, "q": …}, …]} (p and q null for a pitch in cents), or {"line":
// …, "error": …}.
std::string scalaJson(const ScalaRead& read);

}  // namespace ondaleum::core
