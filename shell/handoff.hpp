#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaleum::shell {

// A recording the user named (`ondaleum FILE`, the file manager's "Open
// With", or a second `ondaleum FILE` while the window is open), as the page
// is told of it: the page then reads it from kHandoffPrefix + id on its own
// origin.
struct Offer {
  std::uint64_t id = 0;
  std::string name;                  // shown to the user, valid UTF-8
  std::vector<std::string> ignored;  // the other files named with it, not opened
};

inline constexpr std::string_view kHandoffPrefix = "/opened/";

// The one recording waiting for the lab page, and whether the page is ready
// to hear of it. The page can read nothing else from disk: a request names
// the latest offer by its number, and each offer is read once. An offer made
// while the page is loading (or reloading before it read the file) is
// announced when the page says it is ready.
class Handoff {
 public:
  // Keeps `path` for the page. Returns the offer when it is to be announced
  // now, nothing when it waits for the page.
  std::optional<Offer> offer(std::string path, std::string name, std::vector<std::string> ignored);

  // The page has started and listens: the offer it has not heard of yet, if any.
  std::optional<Offer> pageReady();

  // The page is (re)loading: it forgets what it was told, so an offer it has
  // not read yet is announced again once it is ready.
  void pageGone();

  bool ready() const { return ready_; }

  // The file a request path names, once: the latest offer's path, if that is
  // what `requestPath` asks for and it has not been read. Anything else,
  // including an older offer's number, gives nothing.
  std::optional<std::string> take(std::string_view requestPath);

 private:
  struct Entry {
    Offer offer;
    std::string path;
    bool announced = false;
    bool taken = false;
  };
  std::optional<Entry> latest_;
  std::uint64_t next_ = 1;
  bool ready_ = false;
};

// The script that tells the lab page of an offer: it dispatches
// "ondaleum-open" on the window with {id, name, ignored} (the id a string of
// digits). Every text is a JSON string literal, so nothing of a file's name
// can become script.
std::string offerScript(const Offer& offer);

// Whether a request path is in the handoff's part of the origin (answered
// only by Handoff::take, never by the asset table).
bool isHandoffPath(std::string_view requestPath);

}  // namespace ondaleum::shell
