/*
 * Checks the shell's navigation rules against tables of URLs. guardNavigation must give the right
 * verdict for each URL and call the opener callback only when the URL goes to the system.
 * mayOpenExternally must accept only web, mail and phone addresses for the open_url command.
 * isLabPage and plainFragment must recognise the lab page and extract its fragment. Each table row
 * streams its URL into failure messages, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "shell/navigation.hpp"

using namespace ondaleum::shell;

TEST(NavigationGuard, TableOfUrls) {
  // In each row, opened says whether the callback must run exactly once. Web URLs, including an
  // upper-case scheme and host, are denied in the view but handed to the opener. Own-scheme pages
  // and about:blank are allowed. Blob URLs of the app's own origin become Download whatever the
  // case of "blob". Everything else is denied without opening, including other blob origins,
  // relative paths, the empty string and a leading digit.
  struct Case { const char* url; Navigation verdict; bool opened; };
  const Case cases[] = {
      {"https://example.org/paper.pdf", Navigation::Deny, true},
      {"http://example.org/", Navigation::Deny, true},
      {"HTTPS://Example.org/", Navigation::Deny, true},
      {"ondaleum://app/index.html", Navigation::Allow, false},
      {"ondaleum://app/guide.html#calculations", Navigation::Allow, false},
      {"about:blank", Navigation::Allow, false},
      {"mailto:someone@example.org", Navigation::Deny, false},
      {"tel:+123456", Navigation::Deny, false},
      {"file:///etc/passwd", Navigation::Deny, false},
      {"data:text/html,<script>alert(1)</script>", Navigation::Deny, false},
      {"blob:ondaleum://app/1234", Navigation::Download, false},
      {"BLOB:ondaleum://app/1234", Navigation::Download, false},
      {"blob:ondaleum://evil/1234", Navigation::Deny, false},
      {"blob:https://example.org/1234", Navigation::Deny, false},
      {"blob:null/1234", Navigation::Deny, false},
      {"javascript:alert(1)", Navigation::Deny, false},
      {"guide.html", Navigation::Deny, false},
      {"/index.html", Navigation::Deny, false},
      {"", Navigation::Deny, false},
      {"1http://x", Navigation::Deny, false},
  };
  for (const auto& c : cases) {
    // A fresh vector per row keeps one row's calls out of the next row's count.
    std::vector<std::string> opened;
    const auto verdict = guardNavigation(c.url, [&](std::string_view u) { opened.emplace_back(u); });
    EXPECT_EQ(verdict, c.verdict) << c.url;
    // ASSERT ends the whole test before opened[0] is read if the call count is wrong.
    ASSERT_EQ(opened.size(), c.opened ? 1u : 0u) << c.url;
    if (c.opened) EXPECT_EQ(opened[0], c.url) << "the whole URL goes to the opener";
  }
}

TEST(NavigationGuard, OpenUrlCommandOnlyForWebMailAndPhone) {
  // Only https, mailto and tel pass; a file URL, something shaped like a command-line option and a
  // javascript URL do not.
  EXPECT_TRUE(mayOpenExternally("https://example.org"));
  EXPECT_TRUE(mayOpenExternally("mailto:a@b.c"));
  EXPECT_TRUE(mayOpenExternally("tel:123"));
  EXPECT_FALSE(mayOpenExternally("file:///bin/sh"));
  EXPECT_FALSE(mayOpenExternally("--help"));
  EXPECT_FALSE(mayOpenExternally("javascript:1"));
}

TEST(NavigationGuard, TheLabPageAndItsFragment) {
  // Each tuple holds the URL, whether isLabPage holds, and the expected plainFragment. A query
  // before the fragment is skipped ("a_b-2"). "index.htmlx" and another host are not the lab page.
  // A fragment with quotes and parentheses yields "" rather than a cut-down piece. The guide URL
  // still yields "calculations", so plainFragment does not depend on isLabPage.
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"ondaleum://app/index.html", true, ""},
      {"ondaleum://app/", true, ""},
      {"ondaleum://app/index.html#self-test", true, "self-test"},
      {"ondaleum://app/index.html?x=1#a_b-2", true, "a_b-2"},
      {"ondaleum://app/guide.html#calculations", false, "calculations"},
      {"ondaleum://app/index.htmlx", false, ""},
      {"ondaleum://other/index.html", false, ""},
      {"http://127.0.0.1/index.html", false, ""},
      {"ondaleum://app/index.html#x');alert(1)//", true, ""},
  };
  for (const auto& [url, lab, fragment] : cases) {
    EXPECT_EQ(isLabPage(url), lab) << url;
    EXPECT_EQ(plainFragment(url), fragment) << url;
  }
}
