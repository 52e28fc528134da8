#pragma once
#include <webkit2/webkit2.h>

#include "shell/navigation.hpp"

namespace ondaleum::shell {

// Carries out the navigation guard's verdict on a web view's policy decision;
// every window of the program answers its decide-policy signal through this.
inline void applyVerdict(WebKitPolicyDecision* decision, Navigation verdict) {
  if (verdict == Navigation::Download) {
    webkit_policy_decision_download(decision);
  } else if (verdict == Navigation::Allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
}

}  // namespace ondaleum::shell
