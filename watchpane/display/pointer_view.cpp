#include "watchpane/display/pointer_view.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/drawing.h"
#include "watchpane/display/display_state.h"
#include "watchpane/display/overlay_panels.h"

namespace watchpane::display {

namespace {

using platform::Color;
using platform::Path;
using platform::Point;
using platform::Rect;

constexpr double kPointerPanelSide = 70;
// The arrow's tip sits this far right of and below the view's top left corner.
constexpr double kTipOffset = 22;
// A mark is two numbers and a comma: a longer file is not one, and is not read past this.
constexpr size_t kMarkFileMaxBytes = 4096;

// A piece converts only when all of it is one finite number: an optional sign, then a decimal
// or hexadecimal floating-point literal, nothing around it. Infinities, NaN and values beyond
// the double range name no place on a screen; a value too small for a double is 0 (or the
// nearest subnormal), as any floating-point conversion gives it.
std::optional<double> strictNumber(std::string_view piece) {
  const std::string_view whole = piece;
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  if (piece.empty() || piece.front() == '+' || piece.front() == '-') return std::nullopt;
  auto format = std::chars_format::general;
  if (piece.size() > 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X')) {
    piece.remove_prefix(2);
    if (piece.empty() || piece.front() == '+' || piece.front() == '-') return std::nullopt;
    format = std::chars_format::hex;
  }
  double value = 0;
  const char* end = piece.data() + piece.size();
  auto [ptr, ec] = std::from_chars(piece.data(), end, value, format);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // from_chars does not say which way the value left the range; strtod does (in the C
    // locale, so a decimal comma set by the desktop cannot change the reading).
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr)) return std::nullopt;
    const std::string copy(whole);
    value = strtod_l(copy.c_str(), nullptr, cLocale);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  }
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

PointerView::PointerView(platform::Rect frame, platform::Color accentColor)
    : platform::View(frame), accentColor_(accentColor) {}

void PointerView::drawRect(platform::DrawContext& ctx, platform::Rect) {
  const double t = bounds().height - kTipOffset;

  Path arrow;
  arrow.moveTo({22, t});
  arrow.lineTo({22, t - 22});
  arrow.lineTo({27.5, t - 17});
  arrow.lineTo({31.5, t - 25.5});
  arrow.lineTo({35, t - 24});
  arrow.lineTo({31, t - 15.5});
  arrow.lineTo({38, t - 15.5});
  arrow.closePath();
  ctx.fill(arrow, accentColor_);
  arrow.setLineWidth(1.4);
  ctx.stroke(arrow, Color::white());

  const Rect badge{34, t - 36, 18, 18};
  ctx.fill(Path::ovalInRect(badge), Color::white());
  ctx.fill(Path::ovalInRect(badge.insetBy(1.6, 1.6)), accentColor_);

  platform::TextStyle letter;
  letter.font = platform::Font::systemFont(10.5, platform::FontWeight::Heavy);
  letter.color = Color::white();
  letter.alignment = platform::TextAlignment::Center;
  letter.drawsFromTop = true;
  ctx.drawText("K", {34, t - 36 + 2.2, 18, 13}, letter);
}

std::optional<platform::Point> parseMarkFile(std::string_view text) {
  std::vector<double> numbers;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view piece = text.substr(start, comma - start);
    if (!piece.empty()) {
      if (auto n = strictNumber(piece)) numbers.push_back(*n);
    }
    start = comma + 1;
  }
  if (numbers.size() != 2) return std::nullopt;
  return Point{numbers[0], numbers[1]};
}

void buildPointerPanel(DisplayState& overlay) {
  OverlayPanels& p = overlay.panels;
  p.pointerPanel = overlay.platform().application.createPanel("pointer", {0, 0, kPointerPanelSide, kPointerPanelSide});
  p.pointerView = std::make_shared<PointerView>(Rect{0, 0, kPointerPanelSide, kPointerPanelSide},
                                                overlay.accentColor);
  if (!p.pointerPanel) return;
  applySharedPanelSettings(*p.pointerPanel, true, overlay.testInvisible);
  p.pointerPanel->setContentView(p.pointerView);
}

void placePointer(DisplayState& overlay, Rect screenFrame) {
  OverlayPanels& p = overlay.panels;
  if (!p.pointerPanel) return;
  platform::Platform& platform = overlay.platform();
  const std::optional<std::string>& text =
      p.markFile.read(platform.files, overlay.markFilePath, kMarkFileMaxBytes, platform.clock.absoluteTime());
  if (!text || !common::isWellFormedUtf8(*text)) return;
  auto point = parseMarkFile(*text);
  if (!point) return;
  // The file counts from the screen's top left; panels from the desktop's bottom left. The tip
  // lands on the point. On the first screen, whose frame starts at (0, 0), this is
  // (x - 22, H - y - 70 + 22).
  p.pointerPanel->setOrigin({screenFrame.minX() + point->x - kTipOffset,
                                  screenFrame.maxY() - point->y - kPointerPanelSide + kTipOffset});
  p.pointerPanel->showOnTop();
}

}  // namespace watchpane::display
