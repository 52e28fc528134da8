// The track panel's text builders for values the words record cannot hold
// in advance: any time of the playhead or a tooltip, any frequency, and a
// gallery card once its still shows what the plate did. Stateless; each
// call's text leaves through binding/text_out.hpp.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/text_out.hpp"
#include "core/json_text.hpp"
#include "track/insight.hpp"
#include "track/readout.hpp"

using ondaleum::binding::textOut;

// how: an Mmss code (binding/records.hpp); floor for any other.
ONDALEUM_EXPORT int tt_mmss(double t, int how) {
  using ondaleum::track::Mmss;
  return textOut(ondaleum::track::mmss(t, ondaleum::binding::codeOf(how, ondaleum::binding::kMmss, Mmss::Floor)));
}

ONDALEUM_EXPORT int tt_khz(double rate) { return textOut(ondaleum::track::khz(rate)); }

ONDALEUM_EXPORT int tt_note_of(double f, double a4) { return textOut(ondaleum::track::noteOf(f, a4)); }

ONDALEUM_EXPORT int tt_tenths(double t) { return textOut(ondaleum::track::mmssTenths(t)); }

// The spectrogram's readout line for time t, frequency f and cell byte v (−1: none).
ONDALEUM_EXPORT int tt_readout(double t, double f, double a4, int v) {
  return textOut(ondaleum::track::readoutText(t, f, a4, v));
}

// Card i of a section given by its numbers: pcs as int32 and pf as float32,
// n entries each; plate as in track::cardText. JSON {title, caption, label}.
ONDALEUM_EXPORT int tt_card_json(std::uint32_t i, double start, double end, double harmony, const std::int32_t* pcs,
                                 const float* pf, std::uint32_t n, const char* plate, std::uint32_t plateLength) {
  ondaleum::track::Section s;
  s.start = static_cast<int>(start);
  s.end = end;
  s.harmony = harmony;
  for (std::uint32_t k = 0; k < n && k < 12; ++k) {
    s.pcs.push_back(pcs[k]);
    s.pf.push_back(pf[k]);
  }
  const ondaleum::track::CardText t =
      ondaleum::track::cardText(s, i, plate != nullptr ? std::string_view(plate, plateLength) : std::string_view());
  std::string o = "{";
  ondaleum::core::jsonKey(o, "title");
  ondaleum::core::jsonString(o, t.title);
  ondaleum::core::jsonKey(o, "caption");
  ondaleum::core::jsonString(o, t.caption);
  ondaleum::core::jsonKey(o, "label");
  ondaleum::core::jsonString(o, t.label);
  o += '}';
  return textOut(std::move(o));
}
