/*
 * Hands one recording at a time from the launcher to the lab page. offer replaces any earlier
 * entry with a freshly numbered one and announces it at once only when the page is ready.
 * pageReady and pageGone switch that readiness, and pageGone clears the announced mark so an
 * unread offer is told again after a reload. take gives the path out once, and only for the latest
 * number.
 */
#include "shell/handoff.hpp"

#include <utility>

#include "shell/download.hpp"

namespace ondaleum::shell {

std::optional<Offer> Handoff::offer(std::string path, std::string name, std::vector<std::string> ignored) {
  // Replacing the entry makes an older number unreadable; next_ starts at 1, so no offer has id 0.
  latest_ = Entry{Offer{next_++, std::move(name), std::move(ignored)}, std::move(path)};
  if (!ready_) return std::nullopt;
  latest_->announced = true;
  return latest_->offer;
}

std::optional<Offer> Handoff::pageReady() {
  ready_ = true;
  if (!latest_ || latest_->announced || latest_->taken) return std::nullopt;
  latest_->announced = true;
  return latest_->offer;
}

void Handoff::pageGone() {
  ready_ = false;
  if (latest_ && !latest_->taken) latest_->announced = false;
}

std::optional<std::string> Handoff::take(std::string_view requestPath) {
  if (!latest_ || latest_->taken || !isHandoffPath(requestPath)) return std::nullopt;
  // With offer id 7, only "/opened/7" matches; "/opened/07" or "/opened/7/" give nothing.
  if (requestPath.substr(kHandoffPrefix.size()) != std::to_string(latest_->offer.id)) return std::nullopt;
  latest_->taken = true;
  return latest_->path;
}

std::string offerScript(const Offer& offer) {
  std::string ignored = "[";
  // A separator goes before every name but the first, since only "[" is there before the first.
  for (const std::string& name : offer.ignored) ignored += (ignored.size() > 1 ? ", " : "") + jsonString(name);
  return "window.dispatchEvent(new CustomEvent('ondaleum-open', {detail: {id: " +
         jsonString(std::to_string(offer.id)) + ", name: " + jsonString(offer.name) + ", ignored: " + ignored +
         "]}}));";
}

bool isHandoffPath(std::string_view requestPath) { return requestPath.starts_with(kHandoffPrefix); }

}  // namespace ondaleum::shell
