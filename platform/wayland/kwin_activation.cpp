#include "platform/wayland/kwin_activation.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace platform::wayland_impl {

std::string javascriptString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      // U+2028 and U+2029 end a line inside an older engine's string literal.
      out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string kwinActivationScript(pid_t pid, const std::string& title) {
  // KWin's caption may carry more than the window's own title (Qt adds the application's
  // display name): the exact caption first, then one that begins with the title, then one that
  // holds it.
  return "var pid = " + std::to_string(pid) + ", title = " + javascriptString(title) +
         ";\n"
         "var clients = workspace.clientList(), best = null, rank = 4;\n"
         "for (var i = 0; i < clients.length; ++i) {\n"
         "  var c = clients[i];\n"
         "  if (c.pid !== pid) continue;\n"
         "  var r = c.caption === title ? 0 : title !== \"\" && c.caption.indexOf(title) === 0 ? 1\n"
         "        : title !== \"\" && c.caption.indexOf(title) >= 0 ? 2 : 3;\n"
         "  if (r <= rank) { best = c; rank = r; }\n"
         "}\n"
         "if (best !== null) {\n"
         "  if (best.minimized) best.minimized = false;\n"
         "  workspace.activeClient = best;\n"
         "}\n";
}

bool kwinRuns(SessionBus& bus) { return bus.ownerOf("org.kde.KWin") > 0; }

bool activateThroughKWin(SessionBus& bus, pid_t pid, const std::string& title) {
  if (pid < 1) return false;
  // KWin reads the script from a file: a private one, gone once it has run.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path = std::string(runtime != nullptr && *runtime == '/' ? runtime : "/tmp") + "/watchpane-kwin-XXXXXX";
  int fd = ::mkstemp(path.data());
  if (fd < 0) return false;
  const std::string script = kwinActivationScript(pid, title);
  bool written = ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  ::close(fd);
  bool ran = written && bus.runKWinScript(path, "watchpane-activate-" + std::to_string(::getpid()));
  ::unlink(path.c_str());
  return ran;
}

}  // namespace platform::wayland_impl
