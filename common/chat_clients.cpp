#include "common/chat_clients.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace common {

namespace {

struct ClientIdentifier {
  std::string_view identifier;
  bool prefix;  // an installed web app's id ends in the browser profile's name
};

// Linux clients of the chat service and the installed web app of its web client. Add new
// clients here (and to rowpeek's manual page).
constexpr std::array kClients{
    ClientIdentifier{"net.whatsapp.WhatsApp", false},
    // WasIstLos (GTK + WebKitGTK), under its current and its former id and window class.
    ClientIdentifier{"com.github.xeco23.WasIstLos", false},
    ClientIdentifier{"com.github.eneshecan.WhatsAppForLinux", false},
    ClientIdentifier{"whatsapp-for-linux", false},
    // ZapZap (Qt WebEngine).
    ClientIdentifier{"com.rtosta.zapzap", false},
    // WhatsApp Desktop for Linux (Electron).
    ClientIdentifier{"io.github.mimbrero.WhatsAppDesktop", false},
    // The web client installed as a Chromium-based browser's web app: the X window class, and
    // the Wayland app id / desktop id, which end in the profile ("-Default", "-Profile_1").
    ClientIdentifier{"crx_hnpfjngllnobngcgfapefoaidbinmjnm", false},
    ClientIdentifier{"chrome-hnpfjngllnobngcgfapefoaidbinmjnm-", true},
};

// Web browsers by the identifiers their windows carry: X window classes (compared without
// letter case), Wayland app ids and Flatpak ids.
constexpr std::array<std::string_view, 18> kBrowsers{
    "chromium",           "chromium-browser",      "org.chromium.Chromium",
    "google-chrome",      "com.google.Chrome",     "firefox",
    "firefox-esr",        "org.mozilla.firefox",   "brave-browser",
    "com.brave.Browser",  "microsoft-edge",        "com.microsoft.Edge",
    "vivaldi-stable",     "com.vivaldi.Vivaldi",   "opera",
    "librewolf",          "io.gitlab.librewolf-community", "org.gnome.Epiphany",
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// What browsers append to a page's title in their window's title, after " - " or " — ".
constexpr std::array<std::string_view, 11> kBrowserSuffixes{
    "Chromium",        "Google Chrome", "Mozilla Firefox", "Mozilla Firefox Private Browsing", "Firefox",
    "Brave",           "Vivaldi",       "Opera",           "LibreWolf",                        "Microsoft Edge",
    "Microsoft\u200B Edge",
};

}  // namespace

ChatClient chatClientOf(std::string_view identifier) {
  for (const auto& client : kClients) {
    if (client.prefix ? identifier.size() > client.identifier.size() && identifier.starts_with(client.identifier)
                      : identifier == client.identifier) {
      return ChatClient::Native;
    }
  }
  for (std::string_view browser : kBrowsers) {
    if (equalsIgnoringCase(identifier, browser)) return ChatClient::Browser;
  }
  return ChatClient::None;
}

ChatClient chatClientOf(const std::optional<std::string>& identifier, const std::optional<std::string>& windowInstance) {
  if (windowInstance && chatClientOf(*windowInstance) == ChatClient::Native) return ChatClient::Native;
  return identifier ? chatClientOf(*identifier) : ChatClient::None;
}

bool isWebClientTitle(std::string_view title) {
  constexpr std::string_view kName = "WhatsApp";
  if (title == kName) return true;
  if (title.size() < 4 || title.front() != '(') return false;
  size_t close = title.find(')');
  if (close == std::string_view::npos || close < 2) return false;
  for (size_t i = 1; i < close; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(title[i]))) return false;
  }
  return title.substr(close + 1) == " WhatsApp";
}

bool showsWebClient(std::string_view windowTitle) {
  if (isWebClientTitle(windowTitle)) return true;
  // Only the browser's own name after the last dash is cut: a page whose title merely begins
  // with the service's name ("WhatsApp - Wikipedia", "WhatsApp - Google Search") is another
  // page, with or without the browser's suffix after it.
  for (std::string_view dash : {" - ", " \u2014 ", " \u2013 "}) {
    size_t at = windowTitle.rfind(dash);
    if (at == std::string_view::npos || at == 0) continue;
    std::string_view suffix = windowTitle.substr(at + dash.size());
    if (std::find(kBrowserSuffixes.begin(), kBrowserSuffixes.end(), suffix) != kBrowserSuffixes.end() &&
        isWebClientTitle(windowTitle.substr(0, at))) {
      return true;
    }
  }
  return false;
}

}  // namespace common
