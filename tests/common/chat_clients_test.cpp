#include "common/chat_clients.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(ChatApplicationTest, IdentifiersOfClientsAndBrowsers) {
  struct Case {
    const char* identifier;
    ChatClient expected;
  };
  const Case cases[] = {
      {"net.whatsapp.WhatsApp", ChatClient::Native},
      {"com.github.xeco23.WasIstLos", ChatClient::Native},
      {"com.github.eneshecan.WhatsAppForLinux", ChatClient::Native},
      {"whatsapp-for-linux", ChatClient::Native},
      {"com.rtosta.zapzap", ChatClient::Native},
      {"io.github.mimbrero.WhatsAppDesktop", ChatClient::Native},
      {"crx_hnpfjngllnobngcgfapefoaidbinmjnm", ChatClient::Native},
      {"chrome-hnpfjngllnobngcgfapefoaidbinmjnm-Default", ChatClient::Native},
      {"chrome-hnpfjngllnobngcgfapefoaidbinmjnm-Profile_1", ChatClient::Native},
      // The profile part is what tells a web app's id; the bare prefix is none.
      {"chrome-hnpfjngllnobngcgfapefoaidbinmjnm-", ChatClient::None},
      {"crx_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", ChatClient::None},
      // Client identifiers are compared exactly.
      {"net.whatsapp.whatsapp", ChatClient::None},
      {"com.rtosta.ZapZap", ChatClient::None},
      {"net.whatsapp.WhatsApp.evil", ChatClient::None},
      // Browsers by X window class (any letter case), app id or Flatpak id.
      {"Chromium", ChatClient::Browser},
      {"chromium", ChatClient::Browser},
      {"firefox-esr", ChatClient::Browser},
      {"Firefox-esr", ChatClient::Browser},
      {"org.mozilla.firefox", ChatClient::Browser},
      {"Google-chrome", ChatClient::Browser},
      {"Brave-browser", ChatClient::Browser},
      {"Microsoft-edge", ChatClient::Browser},
      {"org.example.Notes", ChatClient::None},
      {"", ChatClient::None},
  };
  for (const auto& c : cases) EXPECT_EQ(chatClientOf(c.identifier), c.expected) << c.identifier;
}

TEST(ChatApplicationTest, TitlesThatShowTheWebClient) {
  struct Case {
    const char* title;
    bool shows;
  };
  const Case cases[] = {
      {"WhatsApp", true},
      {"(3) WhatsApp", true},
      {"(127) WhatsApp", true},
      {"WhatsApp - Chromium", true},
      {"(2) WhatsApp - Chromium", true},
      {"WhatsApp \u2014 Mozilla Firefox", true},
      {"(12) WhatsApp \u2014 Mozilla Firefox Private Browsing", true},
      {"WhatsApp - Google Chrome", true},
      // Another page, or a page about the service.
      {"Notes - Chromium", false},
      {"WhatsApp - Wikipedia - Chromium", false},
      {"WhatsApp Web alternatives \u2014 Mozilla Firefox", false},
      {"whatsapp - Chromium", false},
      {"() WhatsApp", false},
      {"(x) WhatsApp", false},
      {"(3)WhatsApp", false},
      {"WhatsApp - ", false},
      // Pages whose own title only begins with the name, with or without a browser's suffix.
      {"WhatsApp - Google Search", false},
      {"WhatsApp - Google Search - Chromium", false},
      {"WhatsApp - Wikipedia", false},
      {"(3) WhatsApp \u2014 evil", false},
      {"WhatsApp \u2014 anything \u2014 Mozilla Firefox", false},
      {"WhatsApp - Brave", true},
      {" - Chromium", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(showsWebClient(c.title), c.shows) << c.title;
  // A page's own title never carries the browser's suffix.
  EXPECT_TRUE(isWebClientTitle("(3) WhatsApp"));
  EXPECT_FALSE(isWebClientTitle("WhatsApp - Chromium"));
}

}  // namespace
}  // namespace common
