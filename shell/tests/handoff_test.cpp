/*
 * Tests Handoff, which passes a file the user opened to the lab page. An offer made before
 * pageReady waits and is announced once the page is ready, while a ready page hears of it at once.
 * Only the latest offer can be taken, and only once, through the handoff prefix followed by its
 * exact id. pageGone makes an unread offer be announced again on the next pageReady. The last test
 * checks that offerScript keeps names as string literals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/handoff.hpp"

using namespace ondaleum::shell;

namespace {
// The path a page requests to read an offer: the handoff prefix followed by the decimal id, for
// example "/opened/7".
std::string pathOf(const Offer& o) { return std::string(kHandoffPrefix) + std::to_string(o.id); }
}  // namespace

TEST(Handoff, AnOfferBeforeThePageIsReadyWaitsForIt) {
  Handoff h;
  // offer returns no announcement while no page is ready; the offer waits for pageReady.
  EXPECT_FALSE(h.offer("/music/take 1.wav", "take 1.wav", {"b.wav", "c.flac"}));
  const auto announced = h.pageReady();
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->name, "take 1.wav");
  EXPECT_EQ(announced->ignored, (std::vector<std::string>{"b.wav", "c.flac"}));
  EXPECT_FALSE(h.pageReady()) << "announced once";
  EXPECT_EQ(h.take(pathOf(*announced)), "/music/take 1.wav");
}

TEST(Handoff, EachOfferIsReadOnceAndOnlyTheLatestCounts) {
  Handoff h;
  EXPECT_FALSE(h.pageReady());
  const auto first = h.offer("/a.wav", "a.wav", {});
  ASSERT_TRUE(first) << "a ready page hears at once";
  const auto second = h.offer("/b.wav", "b.wav", {});
  ASSERT_TRUE(second);
  EXPECT_NE(first->id, second->id);
  EXPECT_FALSE(h.take(pathOf(*first))) << "a newer file replaced it";
  EXPECT_EQ(h.take(pathOf(*second)), "/b.wav");
  EXPECT_FALSE(h.take(pathOf(*second))) << "read once";
}

TEST(Handoff, RequestsThatNameNoOfferReadNothing) {
  Handoff h;
  h.pageReady();
  const auto o = h.offer("/a.wav", "a.wav", {});
  ASSERT_TRUE(o);
  const std::string id = std::to_string(o->id);
  // Trailing slashes, extra characters, a leading zero, "..", other paths and the empty string
  // must all miss, and none of them may use up the offer.
  const std::vector<std::string> bad{"/opened/", "/opened/0", "/opened/" + id + "/", "/opened/" + id + "x",
                               "/opened/0" + id, "/opened/../" + id, "/opened//etc/passwd", "/index.html",
                               "/etc/passwd", "opened/" + id, ""};
  for (const std::string& p : bad) {
    EXPECT_FALSE(h.take(p)) << p;
  }
  EXPECT_EQ(h.take("/opened/" + id), "/a.wav") << "still there after the bad requests";
}

TEST(Handoff, AReloadBeforeTheReadAnnouncesAgain) {
  Handoff h;
  h.pageReady();
  const auto o = h.offer("/a.wav", "a.wav", {});
  ASSERT_TRUE(o);
  h.pageGone();
  EXPECT_FALSE(h.ready());
  // After pageGone the new offer replaces the pending one but is announced only when the reloaded
  // page calls pageReady.
  EXPECT_FALSE(h.offer("/b.wav", "b.wav", {})) << "a loading page hears later";
  const auto again = h.pageReady();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, "b.wav");
  ASSERT_TRUE(h.take(pathOf(*again)));
  h.pageGone();
  // Once an offer has been taken, a reload finds nothing to announce.
  EXPECT_FALSE(h.pageReady()) << "a file already read is not announced again";
}

TEST(Handoff, PathsOfTheHandoff) {
  EXPECT_TRUE(isHandoffPath("/opened/1"));
  EXPECT_TRUE(isHandoffPath("/opened/"));
  EXPECT_FALSE(isHandoffPath("/opened"));
  EXPECT_FALSE(isHandoffPath("/index.html"));
}

TEST(Handoff, TheAnnouncementKeepsNamesAsText) {
  const Offer o{7, "a\"b\\c</script>\n.wav", {"x'y.wav", "z.flac"}};
  EXPECT_EQ(offerScript(o),
            "window.dispatchEvent(new CustomEvent('ondaleum-open', {detail: {id: \"7\", "
            "name: \"a\\\"b\\\\c</script>\\u000a.wav\", ignored: [\"x'y.wav\", \"z.flac\"]}}));");
  EXPECT_EQ(offerScript(Offer{1, "a.wav", {}}),
            "window.dispatchEvent(new CustomEvent('ondaleum-open', {detail: {id: \"1\", name: \"a.wav\", ignored: []}}));");
}
