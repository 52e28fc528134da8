#include "core/ogg_pages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ondaleum::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const Bytes& b, std::size_t from) {
  std::uint32_t c = 0;
  for (std::size_t i = from; i < b.size(); ++i) {
    c ^= std::uint32_t(b[i]) << 24;
    for (int k = 0; k < 8; ++k) c = c & 0x80000000u ? (c << 1) ^ 0x04C11DB7u : c << 1;
  }
  return c;
}
void le(Bytes& b, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// A page of packets (each given by its length, filled with `fill`, which
// may be the capture pattern's own bytes), the last one left unfinished
// when `open`.
void page(Bytes& out, std::uint32_t serial, std::uint32_t seq, std::int64_t granule, std::uint8_t flags,
          const std::vector<Bytes>& packets, bool open = false) {
  const std::size_t at = out.size();
  out.insert(out.end(), {'O', 'g', 'g', 'S', 0, flags});
  le(out, static_cast<std::uint64_t>(granule), 8);
  le(out, serial, 4);
  le(out, seq, 4);
  le(out, 0, 4);
  Bytes lacing, body;
  for (std::size_t k = 0; k < packets.size(); ++k) {
    std::size_t n = packets[k].size();
    for (; n >= 255; n -= 255) lacing.push_back(255);
    if (!(open && k + 1 == packets.size())) lacing.push_back(std::uint8_t(n));
    body.insert(body.end(), packets[k].begin(), packets[k].end());
  }
  out.push_back(std::uint8_t(lacing.size()));
  out.insert(out.end(), lacing.begin(), lacing.end());
  out.insert(out.end(), body.begin(), body.end());
  const std::uint32_t c = crc32(Bytes(out.begin() + at, out.end()), 0);
  for (int i = 0; i < 4; ++i) out[at + 22 + i] = std::uint8_t(c >> (8 * i));
}

Bytes idPacket(std::uint8_t channels, std::uint32_t rate) {
  Bytes p{1, 'v', 'o', 'r', 'b', 'i', 's'};
  le(p, 0, 4);
  p.push_back(channels);
  le(p, rate, 4);
  le(p, 0, 12);
  p.insert(p.end(), {0xB8, 1});
  return p;
}
// Audio packets full of "OggS", so false capture patterns abound.
Bytes noise(std::size_t n) {
  Bytes p;
  for (std::size_t i = 0; p.size() < n; ++i) p.push_back(std::uint8_t("OggS\0"[i % 5]));
  return p;
}

constexpr std::uint32_t kSerial = 0x1234567;

// Headers (comment and setup on one page), then `pages` audio pages of two packets each.
Bytes stream(int pages) {
  Bytes b;
  page(b, kSerial, 0, 0, 2, {idPacket(2, 48000)});
  page(b, kSerial, 1, 0, 0, {Bytes(40, 3), Bytes(300, 5)});
  for (int k = 0; k < pages; ++k) {
    page(b, kSerial, 2 + k, 1024 * (k + 1), k + 1 == pages ? 4 : 0, {noise(100 + 37 * k), noise(60)});
  }
  return b;
}

TEST(OggPages, AVorbisStreamsHeadersEndWhereTheirPageEnds) {
  const Bytes b = stream(3);
  const OggVorbis v = readOggVorbis(b);
  EXPECT_EQ(v.serial, kSerial);
  EXPECT_EQ(v.channels, 2u);
  EXPECT_EQ(v.rate, 48000u);
  Bytes heads;
  page(heads, kSerial, 0, 0, 2, {idPacket(2, 48000)});
  page(heads, kSerial, 1, 0, 0, {Bytes(40, 3), Bytes(300, 5)});
  EXPECT_EQ(v.audioAt, heads.size());

  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> refused;
  {
    Bytes s;  // the setup packet runs on into the first audio page
    page(s, kSerial, 0, 0, 2, {idPacket(2, 48000)});
    page(s, kSerial, 1, 0, 0, {Bytes(40, 3), Bytes(300, 5), Bytes(20, 7)}, true);
    page(s, kSerial, 2, 1024, 1, {Bytes(20, 7), noise(80)});
    refused.push_back({"headers ending inside a page", s});
  }
  {
    Bytes s;  // a second logical stream begins among the headers
    page(s, kSerial, 0, 0, 2, {idPacket(2, 48000)});
    page(s, kSerial + 1, 0, 0, 2, {idPacket(1, 44100)});
    page(s, kSerial, 1, 0, 0, {Bytes(40, 3), Bytes(300, 5)});
    refused.push_back({"two streams", s});
  }
  {
    Bytes s;
    page(s, kSerial, 0, 0, 2, {Bytes{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0}});
    refused.push_back({"not Vorbis", s});
  }
  refused.push_back({"the headers cut short", Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(v.audioAt) - 1)});
  Bytes damaged = b;
  damaged[40] ^= 1;
  refused.push_back({"a damaged identification page", damaged});
  refused.push_back({"nothing", Bytes{}});
  for (const Case& c : refused) EXPECT_EQ(readOggVorbis(c.bytes).audioAt, 0u) << c.what;
}

TEST(OggPages, FromAnyByteTheNextChainedPageAndNeverAFalseOne) {
  const Bytes b = stream(6);
  std::vector<std::size_t> starts;
  for (std::size_t at = readOggVorbis(b).audioAt; at < b.size();) {
    starts.push_back(at);
    at += 27 + b[at + 26] + [&] { std::size_t n = 0; for (int k = 0; k < b[at + 26]; ++k) n += b[at + 27 + k]; return n; }();
  }
  ASSERT_EQ(starts.size(), 6u);
  const std::uint64_t offset = 1'000'000;
  for (std::size_t from = 0; from < b.size(); ++from) {
    const OggPage p = findOggPage(std::span(b).subspan(from), offset + from, kSerial);
    std::size_t want = b.size();
    for (std::size_t s : starts) {
      if (s >= from) { want = s; break; }
    }
    // Before the audio, the header pages are found too.
    if (from == 0) want = 0;
    else if (from < starts[0] && from <= 58) want = 58;
    if (want == b.size()) {
      EXPECT_EQ(p.bytes, 0u) << from;
    } else {
      EXPECT_EQ(p.at, offset + want) << from;
    }
  }
  const OggPage p = findOggPage(std::span(b).subspan(starts[2]), starts[2], kSerial);
  EXPECT_EQ(p.granule, 1024 * 3);
  EXPECT_EQ(p.sequence, 4u);
  // The last page ends the stream: a cut only when the bytes end with it.
  EXPECT_EQ(findOggPage(std::span(b).subspan(starts[5]), starts[5], kSerial).at, starts[5]);
  EXPECT_EQ(findOggPage(std::span(b).subspan(starts[5], b.size() - starts[5] - 1), starts[5], kSerial).bytes, 0u);
  // A page the window ends inside, or whose next page the window cuts, is no cut.
  EXPECT_EQ(findOggPage(std::span(b).subspan(starts[3], starts[5] - starts[3] - 1), starts[3], kSerial).bytes, 0u);
}

TEST(OggPages, DamageOtherStreamsAndGapsAreNoCuts) {
  const Bytes b = stream(5);
  const std::size_t audio = readOggVorbis(b).audioAt;
  const std::size_t second = audio + 27 + 2 + 160;  // the first audio page: 100 + 60 bytes of packets
  struct Case {
    const char* what;
    std::size_t damage;  // a byte flipped
    std::uint32_t serial;
    std::size_t found;   // where the first cut now is
  };
  const Bytes clean = b;
  for (const Case& c : std::vector<Case>{
           {"a damaged body", audio + 40, kSerial, second},
           {"a damaged next page's header: the page before is no cut either", second + 10, kSerial, 0},
           {"another stream's serial", 0, kSerial + 1, 0},
       }) {
    Bytes d = clean;
    if (c.damage) d[c.damage] ^= 0x20;
    const OggPage p = findOggPage(std::span(d).subspan(audio), audio, c.serial);
    if (c.found == 0) {
      EXPECT_TRUE(p.bytes == 0 || p.at > second) << c.what;
    } else {
      EXPECT_EQ(p.at, c.found) << c.what;
    }
  }
  // A missing page breaks the chain: the page before the gap is no cut.
  Bytes gap;
  page(gap, kSerial, 7, 100, 0, {noise(50)});
  const std::size_t after = gap.size();
  page(gap, kSerial, 9, 200, 0, {noise(50)});
  page(gap, kSerial, 10, 300, 0, {noise(50)});
  EXPECT_EQ(findOggPage(gap, 0, kSerial).at, after);
}

TEST(OggPages, TheLastPageEndsTheStreamAndTheBytes) {
  const Bytes b = stream(4);
  const OggPage last = lastOggPage(b, 500, kSerial);
  EXPECT_EQ(last.granule, 4096);
  EXPECT_EQ(last.at + last.bytes, 500 + b.size());
  EXPECT_EQ(lastOggPage(b, 0, kSerial + 1).bytes, 0u);                                  // another stream's end
  EXPECT_EQ(lastOggPage(std::span(b).first(b.size() - 1), 0, kSerial).bytes, 0u);      // cut short
  Bytes more = b;
  more.push_back(0);
  EXPECT_EQ(lastOggPage(more, 0, kSerial).bytes, 0u);  // bytes after it
  Bytes open = stream(3);
  page(open, kSerial, 5, 9999, 0, {noise(20)});
  EXPECT_EQ(lastOggPage(open, 0, kSerial).bytes, 0u);  // not marked as the stream's end
}

TEST(OggPages, TheEncodersFixture) {
  std::ifstream in(std::string(ONDALEUM_SOURCE_DIR) + "/tests/browser/fixtures/two-tones.ogg", std::ios::binary);
  const Bytes b{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(b.empty());
  const OggVorbis v = readOggVorbis(b);
  ASSERT_GT(v.audioAt, 0u);
  EXPECT_GT(v.rate, 0u);
  std::size_t pages = 0;
  for (std::uint64_t at = v.audioAt; at < b.size(); ++pages) {
    const OggPage p = findOggPage(std::span(b).subspan(at), at, v.serial);
    ASSERT_EQ(p.at, at) << "pages chained from the headers to the end";
    at += p.bytes;
  }
  EXPECT_GT(pages, 0u);
  EXPECT_EQ(lastOggPage(b, 0, v.serial).at + lastOggPage(b, 0, v.serial).bytes, b.size());
}

}  // namespace
}  // namespace ondaleum::core
