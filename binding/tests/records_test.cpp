// The layout table is what the page reads every record by: a struct member
// left out of its field list would be invisible to the page, and two
// fields or codes on one place would read each other's values.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "binding/records.hpp"

using ondaleum::binding::Field;
using ondaleum::binding::kLayouts;

TEST(Records, FieldsTileEachRecordExactly) {
  std::set<std::string> names;
  for (const auto& layout : kLayouts) {
    const std::string name(layout.name);
    EXPECT_TRUE(names.insert(name).second) << "two layouts named " << name;
    std::set<std::string> fieldNames;
    for (const Field& f : layout.fields) EXPECT_TRUE(fieldNames.insert(std::string(f.name)).second) << name << "." << f.name;
    std::vector<Field> fields(layout.fields.begin(), layout.fields.end());
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.at < b.at; });
    if (layout.size == 0) {
      // A list of codes: 0, 1, 2… each once.
      for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].at, i) << name << "." << fields[i].name;
      continue;
    }
    std::size_t next = 0;
    for (const Field& f : fields) {
      EXPECT_EQ(f.at, next) << name << "." << f.name << " does not follow the field before it";
      EXPECT_GT(f.count, 0u) << name << "." << f.name;
      next = f.at + f.count;
    }
    EXPECT_EQ(next, layout.size) << name << ": the fields do not cover the record";
  }
}

TEST(Records, RecordsRoundTripThroughDoubles) {
  using ondaleum::binding::getRecord;
  using ondaleum::binding::LiveFrameRec;
  using ondaleum::binding::putRecord;
  LiveFrameRec in{};
  in.flags = 5;
  in.ratio = {3, 2, 2.585, -1.955};
  in.peaks[23] = {880, 0.5};
  double flat[sizeof(LiveFrameRec) / sizeof(double)] = {};
  putRecord(flat, in);
  // The page reads the last peak's amplitude at the end of the record.
  EXPECT_EQ(flat[std::size(flat) - 1], 0.5);
  const LiveFrameRec out = getRecord<LiveFrameRec>(flat);
  EXPECT_EQ(out.ratio.c, -1.955);
  EXPECT_EQ(out.flags, 5);
}

TEST(Records, ACodeOutsideItsListFallsBack) {
  using ondaleum::binding::codeOf;
  using ondaleum::binding::kFigure;
  using ondaleum::overlays::Figure;
  EXPECT_EQ(codeOf(3, kFigure, Figure::None), Figure::Metatron);
  EXPECT_EQ(codeOf(7, kFigure, Figure::None), Figure::Vesica);
  for (const int bad : {8, -1, 1 << 30}) EXPECT_EQ(codeOf(bad, kFigure, Figure::None), Figure::None) << bad;
}

TEST(Records, ListsOfRecordsLieEndToEnd) {
  using ondaleum::binding::ClipRunRec;
  using ondaleum::binding::putRecordAt;
  using ondaleum::binding::recordAt;
  double flat[6] = {};
  putRecordAt(flat, 1, ClipRunRec{1, 4294967295.0, 12});
  EXPECT_EQ(flat[3], 1);
  EXPECT_EQ(recordAt<ClipRunRec>(flat, 1).start, 4294967295.0);
  EXPECT_EQ(recordAt<ClipRunRec>(flat, 0).length, 0);
}
