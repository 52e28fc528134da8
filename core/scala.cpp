/*
 * Parses the bytes of a Scala scale file into a Scale or into a refusal that names a line, and
 * renders either one as JSON. Lines splits the input and numbers every line, comments included, so
 * that a message points at the line an editor shows. readScala takes the description, then the
 * note count, then exactly that many pitch lines, each read through readPitch, and stops at the
 * first problem. Any byte text that reaches a message or the description passes through shown,
 * which yields UTF-8 of bounded length whatever the input's encoding. scalaJson serialises the
 * ScalaRead and uses the error fields only when no scale is present.
 */
#include "core/scala.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/interval.hpp"
#include "core/json_text.hpp"

namespace ondaleum::core {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool blank(std::uint8_t c) { return c == ' ' || c == '\t'; }
bool digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Lines end at "\n", "\r\n" or a lone "\r"; trailing blanks are not part of
// a line.
class Lines {
 public:
  explicit Lines(Bytes b) : b_(b) {
    // A UTF-8 byte-order mark is not part of the first line.
    if (b_.size() >= 3 && b_[0] == 0xEF && b_[1] == 0xBB && b_[2] == 0xBF) at_ = 3;
  }

  // The next line and its number; false at the end of the input.
  bool next(Bytes& line, int& number) {
    // Once at_ reaches the end no further line is returned, so a file ending in a line break
    // yields no extra empty line, and an empty input yields none at all.
    if (at_ >= b_.size()) return false;
    std::size_t end = at_;
    while (end < b_.size() && b_[end] != '\n' && b_[end] != '\r') ++end;
    std::size_t last = end;
    while (last > at_ && blank(b_[last - 1])) --last;
    // Only trailing blanks are cut here; leading ones stay, and callers trim the front where they
    // need to.
    line = b_.subspan(at_, last - at_);
    number = ++count_;
    at_ = end;
    // A "\r\n" pair is consumed as one break and so counts one line, while "\n\r" counts two.
    if (at_ < b_.size() && b_[at_] == '\r') {
      ++at_;
      if (at_ < b_.size() && b_[at_] == '\n') ++at_;
    } else if (at_ < b_.size()) {
      ++at_;  // "\n"
    }
    return true;
  }

 private:
  Bytes b_;
  std::size_t at_ = 0;
  int count_ = 0;
};

Bytes trimFront(Bytes s) {
  std::size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.subspan(i);
}

bool comment(Bytes line) {
  const Bytes t = trimFront(line);
  return !t.empty() && t[0] == '!';
}

// The length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8At(Bytes s, std::size_t i) {
  const std::uint8_t c = s[i];
  std::size_t n;
  std::uint32_t cp;
  // Lead bytes C0, C1 and F5–FF are refused outright. The 3- and 4-byte forms are checked after
  // decoding for overlong encodings, UTF-16 surrogates and code points past U+10FFFF.
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  // A sequence cut off by the end of the span counts as invalid; nothing is read past the span.
  if (s.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

bool validUtf8(Bytes s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8At(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Text for the page: UTF-8 kept; a line that is not UTF-8 is read as
// Latin-1, in which many older scale files were written; control characters
// become spaces. At most `limit` bytes, cut at a character with "…".
std::string shown(Bytes s, std::size_t limit) {
  // The whole line is tested first: a single invalid sequence makes every byte of the line read as
  // Latin-1, so a line is never decoded half one way and half the other.
  const bool utf8 = validUtf8(s);
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::string ch;
    std::size_t n = 1;
    const std::uint8_t c = s[i];
    if (c < 0x20 || c == 0x7F) {
      ch = " ";
    } else if (c < 0x80) {
      ch = static_cast<char>(c);
    } else if (utf8) {
      n = utf8At(s, i);
      ch.assign(reinterpret_cast<const char*>(s.data() + i), n);
    } else if (c < 0xA0) {
      ch = " ";  // C1 controls of Latin-1
    } else {
      // Latin-1 bytes A0–FF are code points of the same value, which UTF-8 writes in two bytes;
      // for example, 0xE9 becomes C3 A9.
      ch = static_cast<char>(0xC0 | (c >> 6));
      ch += static_cast<char>(0x80 | (c & 0x3F));
    }
    // The limit counts output bytes. A character that would pass it is dropped whole, so the text
    // never ends mid-sequence, and the three-byte "…" is added beyond the limit.
    if (out.size() + ch.size() > limit) {
      out += "…";
      break;
    }
    out += ch;
    i += n;
  }
  return out;
}

// The first word of a line, as quoted in a message.
std::string quoted(Bytes line) {
  const Bytes t = trimFront(line);
  std::size_t n = 0;
  while (n < t.size() && !blank(t[n])) ++n;
  // Only the first word appears in a message, capped at 24 bytes, so a long line cannot swell the
  // message.
  return "“" + shown(t.first(n), 24) + "”";
}

std::string fixed1(double v) {
  char buf[48];
  // The sign is removed before formatting and written as a typographic minus, so −0.04 prints as
  // "−0.0".
  std::snprintf(buf, sizeof buf, "%.1f", std::abs(v));
  return (v < 0 ? std::string("−") : std::string()) + buf;
}

std::string lineText(int line) { return "Line " + std::to_string(line) + ": "; }

ScalaRead refuse(int line, std::string message) {
  ScalaRead r;
  r.error.line = line;
  r.error.message = line > 0 ? lineText(line) + message : std::move(message);
  return r;
}

// Digits at s[i...], at most 15 of them (so the value stays below 10^15);
// false when there is none or too many.
enum class Digits { None, Ok, TooMany };
Digits readTerm(Bytes s, std::size_t& i, std::int64_t& value) {
  const std::size_t from = i;
  value = 0;
  while (i < s.size() && digit(s[i])) {
    // The check runs before the 16th digit is added, so the value stays below 10^15 and fits an
    // int64 exactly as well as a double.
    if (i - from >= 15) return Digits::TooMany;
    value = value * 10 + (s[i] - '0');
    ++i;
  }
  return i == from ? Digits::None : Digits::Ok;
}

std::int64_t gcd64(std::int64_t a, std::int64_t b) {
  // This is Euclid's algorithm. readPitch calls it only after refusing p = 0 and q = 0, so the
  // result is at least 1 and the reduction below is defined.
  while (b != 0) {
    const std::int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Reads a pitch line into `out`; an empty string on success, else the
// reason (without the line number).
std::string readPitch(Bytes line, ScalePitch& out) {
  const Bytes t = trimFront(line);
  std::size_t i = 0;
  bool negative = false;
  // A sign is recorded for both forms. In cents it flips the value; for a ratio it only leads to a
  // refusal.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  std::size_t j = i;
  while (j < t.size() && digit(t[j])) ++j;
  const std::string notPitch =
      quoted(line) + " is not a pitch: write cents with a period (386.314) or a ratio (5/4).";

  // A period right after the leading digits (or right after the sign) selects cents, so "5." and
  // ".5" are cents; anything else is read as a ratio or a whole number.
  if (j < t.size() && t[j] == '.') {
    // Cents: digits, a period, digits; at least one digit in all.
    double whole = 0;
    // More than 9 whole digits is refused, which keeps the value far below overflow before the
    // SCALA_MAX_CENTS check in readScala.
    if (j - i > 9) return "the value is too large to be a pitch.";
    for (std::size_t k = i; k < j; ++k) whole = whole * 10 + (t[k] - '0');
    double frac = 0, scale = 1;
    std::size_t k = j + 1;
    for (; k < t.size() && digit(t[k]); ++k) {
      // Fractional digits after the 17th are consumed but ignored. For example, "386.314" gives
      // whole 386, frac 314 and scale 1000.
      if (scale < 1e17) {
        frac = frac * 10 + (t[k] - '0');
        scale *= 10;
      }
    }
    if (k == i + 1) return notPitch;  // a lone period
    // Text after the value must not continue it: "1.2.3" and "1.5/2" are refused, while "386.3
    // major third" is accepted.
    if (k < t.size() && (digit(t[k]) || t[k] == '.' || t[k] == '/')) return notPitch;
    const double c = (negative ? -1 : 1) * (whole + frac / scale);
    out = ScalePitch{c};
    // Writing the test as !(c > 0) also catches "-0.0". In that case readScala turns the message
    // into a refusal and drops `out`.
    if (!(c > 0)) {
      return fixed1(c) + " cents " + (c == 0 ? "is the root itself" : "lies below the root") +
             "; every note must lie above it.";
    }
    return {};
  }

  std::int64_t p = 0, q = 1;
  Digits d = readTerm(t, i, p);
  if (d == Digits::None) return notPitch;
  if (d == Digits::TooMany) return "a ratio’s terms may have at most 15 digits.";
  if (i < t.size() && t[i] == '/') {
    ++i;
    d = readTerm(t, i, q);
    if (d == Digits::None) return notPitch;
    if (d == Digits::TooMany) return "a ratio’s terms may have at most 15 digits.";
  }
  if (i < t.size() && (digit(t[i]) || t[i] == '.' || t[i] == '/')) return notPitch;
  // given echoes the value as written for messages, with the denominator only when a '/' moved i
  // past j.
  std::string given = negative ? "−" : "";
  given += std::to_string(p);
  if (i > j) {
    given += '/';
    given += std::to_string(q);
  }
  if (q == 0) return "the ratio " + given + " divides by zero.";
  if (p == 0) return "the ratio " + given + " is zero; a pitch must be a positive ratio.";
  if (negative) return "the ratio " + given + " is negative; a pitch must be a positive ratio.";
  const std::int64_t g = gcd64(p, q);
  // The cents come from the unreduced terms, while the stored terms are reduced: 10/8 is kept as
  // 5/4, and a whole number n is stored as n/1.
  out = ScalePitch{cents(static_cast<double>(p) / static_cast<double>(q)), p / g, q / g};
  if (p <= q) {
    return "the ratio " + given + (p == q ? " is the root itself" : " lies below the root") +
           "; every note must lie above it.";
  }
  return {};
}

}  // namespace

ScalaRead readScala(Bytes bytes) {
  // The size is checked before any parsing, so every later loop is bounded; for example, 300000
  // bytes is reported as "0.3 MB".
  if (bytes.size() > SCALA_MAX_BYTES) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes.size()) / 1e6);
    return refuse(0, std::string("The file is ") + size + "; a scale file may be at most 256 KB.");
  }
  Lines lines(bytes);
  Bytes line;
  int number = 0;
  bool any = false;

  // The description: the first line that is not a comment, even if empty.
  for (;;) {
    // `any` tells a file of only comments from an empty one. A blank line is not a comment, so a
    // blank first line becomes an empty description.
    if (!lines.next(line, number)) {
      return refuse(0, any ? "The file holds only comments: a scale needs a description line, the number of "
                             "notes and one pitch per line."
                           : "The file is empty: a scale needs a description line, the number of notes and "
                             "one pitch per line.");
    }
    any = true;
    if (!comment(line)) break;
  }
  Scale scale;
  scale.description = shown(line, SCALA_MAX_DESCRIPTION);
  const int descriptionLine = number;

  // The number of notes: the next line that is neither a comment nor blank.
  for (;;) {
    if (!lines.next(line, number)) {
      // The refusal names the line after the description, where the count would have stood.
      return refuse(descriptionLine + 1, "the file ends where the number of notes should be.");
    }
    if (!comment(line) && !trimFront(line).empty()) break;
  }
  const int countLine = number;
  {
    const Bytes t = trimFront(line);
    std::size_t i = 0;
    std::int64_t n = 0;
    const Digits d = readTerm(t, i, n);
    // After the digits only a blank or '!' may follow. So "12 notes" is read as 12, while "12x",
    // "+12" and "-3" are refused.
    if (d == Digits::None || (i < t.size() && !blank(t[i]) && t[i] != '!')) {
      return refuse(countLine, quoted(line) + " is not the number of notes (a whole number from 1 to " +
                                   std::to_string(SCALA_MAX_NOTES) + ").");
    }
    // This check comes before the zero test, so a count with more than 15 digits gets the too-many
    // message rather than being read.
    if (d == Digits::TooMany || n > SCALA_MAX_NOTES) {
      return refuse(countLine, "a scale of more than " + std::to_string(SCALA_MAX_NOTES) +
                                   " notes is more than the lab reads.");
    }
    if (n == 0) return refuse(countLine, "the number of notes is 0; a scale needs at least one note, its period.");
    // The reservation is bounded by SCALA_MAX_NOTES, since larger counts were refused above.
    scale.pitches.reserve(static_cast<std::size_t>(n));
    const auto count = static_cast<std::size_t>(n);

    while (scale.pitches.size() < count) {
      if (!lines.next(line, number)) {
        // number + 1 names the line after the last one read, where the missing note should be.
        return refuse(number + 1, "the file ends after " + std::to_string(scale.pitches.size()) + " of the " +
                                      std::to_string(count) + " notes that line " + std::to_string(countLine) +
                                      " announces.");
      }
      if (comment(line) || trimFront(line).empty()) continue;
      ScalePitch pitch{0};
      const std::string why = readPitch(line, pitch);
      if (!why.empty()) return refuse(number, why);
      if (pitch.cents > SCALA_MAX_CENTS) {
        return refuse(number, fixed1(pitch.cents) + " cents is more than four octaves (4800 cents) above the root.");
      }
      // Equal pitches are refused as well as falling ones; for example, 3/2 followed by 3/2 fails
      // here.
      if (!scale.pitches.empty() && !(pitch.cents > scale.pitches.back().cents)) {
        return refuse(number, fixed1(pitch.cents) + " cents is not above the note before it (" +
                                  fixed1(scale.pitches.back().cents) + " cents); the notes must rise.");
      }
      scale.pitches.push_back(pitch);
    }
  }
  // Only comments and blank lines may follow the last note.
  while (lines.next(line, number)) {
    if (comment(line) || trimFront(line).empty()) continue;
    // Any further non-comment, non-blank line counts as an extra note, even if it is not a valid
    // pitch.
    return refuse(number, "the file has more notes than the " + std::to_string(scale.pitches.size()) +
                              " that line " + std::to_string(countLine) + " announces.");
  }
  ScalaRead r;
  r.scale = std::move(scale);
  return r;
}

std::string scalaJson(const ScalaRead& read) {
  std::string o = "{";
  // Without a scale only the line and message are written, and the rest of the function is
  // skipped.
  if (!read.scale) {
    o += "\"line\":" + std::to_string(read.error.line) + ",\"error\":";
    jsonString(o, read.error.message);
    return o + '}';
  }
  o += "\"description\":";
  jsonString(o, read.scale->description);
  o += ",\"pitches\":[";
  bool first = true;
  for (const ScalePitch& p : read.scale->pitches) {
    if (!first) o += ',';
    first = false;
    o += "{\"cents\":";
    jsonNumber(o, p.cents);
    // q is above zero only for a pitch read as a ratio; a pitch given in cents keeps q = 0 and
    // writes nulls.
    if (p.q > 0) {
      o += ",\"p\":" + std::to_string(p.p) + ",\"q\":" + std::to_string(p.q);
    } else {
      o += ",\"p\":null,\"q\":null";
    }
    o += '}';
  }
  return o + "]}";
}

}  // namespace ondaleum::core
