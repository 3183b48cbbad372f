#pragma once
// Which application is the chat application (rowpeek reads it; watchpane's snapshot looks for
// it). It has no native Linux client of its own
// name: people run the web client in a browser tab, installed as a browser's web app, or in a
// desktop wrapper around it. The tables below are the one place that names them.
#include <optional>
#include <string>
#include <string_view>

namespace common {

// The identifier the output always names, whatever the client in front is called.
inline constexpr std::string_view kWhatsAppBundleIdentifier = "net.whatsapp.WhatsApp";

enum class ChatClient {
  None,     // not the chat application, whatever its window shows
  Native,   // an identifier of a client or of an installed web app: its window is the chat
  Browser,  // a web browser: the chat only while its focused window shows the web client
};

// Classifies an application identifier (bundle identifier, app id, desktop id or window class)
// by the two tables; identifiers are compared exactly, except the browsers' window classes,
// whose letter case differs between X and Wayland.
ChatClient chatClientOf(std::string_view identifier);

// The same for the application in front, by its identifier and its front window's instance
// name: an installed web app's window on X belongs to the browser's process and class and names
// the web app only in its instance name, which wins when it is a client's identifier.
ChatClient chatClientOf(const std::optional<std::string>& identifier, const std::optional<std::string>& windowInstance);

// Whether a page's own title (a web document's, which carries no browser suffix) is the web
// client's: exactly "WhatsApp" or "(N) WhatsApp" (N unread chats).
bool isWebClientTitle(std::string_view title);

// Whether a browser window's title shows the web client: the page's title alone or followed by
// a browser's own name (" - Chromium", " — Mozilla Firefox"); any other suffix is the page's.
bool showsWebClient(std::string_view windowTitle);

}  // namespace common
