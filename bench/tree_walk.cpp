// One walk over an in-memory window tree of 3000 elements: two sections of chat rows, each row
// with a title, a description, a value and a frame, as the chat list shows them.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/fake/fake_desktop.h"
#include "rowpeek/reader.h"
#include "rowpeek/tree_walk.h"

namespace {

using platform::AXText;
using platform::Element;
using platform::fake::FakeAccessibility;

void setFrame(const Element& e, double x, double y, double w, double h) {
  FakeAccessibility::set(e, "AXPosition", platform::AXPoint{{x, y}});
  FakeAccessibility::set(e, "AXSize", platform::AXSize{{w, h}});
}

Element buildTree(FakeAccessibility& ax) {
  auto window = ax.newElement("window");
  FakeAccessibility::set(window, "AXRole", AXText{"AXWindow"});
  setFrame(window, 100, 50, 1000, 800);
  std::vector<Element> sections;
  const int rowsPerSection[] = {1499, 1498};  // 1 window + 2 sections + 2997 rows
  for (int s = 0; s < 2; ++s) {
    auto section = ax.newElement();
    FakeAccessibility::set(section, "AXRole", AXText{"AXGroup"});
    setFrame(section, 100, 50, 400, 800);
    std::vector<Element> rows;
    for (int i = 0; i < rowsPerSection[s]; ++i) {
      auto row = ax.newElement();
      FakeAccessibility::set(row, "AXRole", AXText{"AXRow"});
      FakeAccessibility::set(row, "AXTitle", AXText{"\u200EChat " + std::to_string(i) + "\u200F  "});
      FakeAccessibility::set(row, "AXDescription", AXText{"Last message preview, number " + std::to_string(i)});
      FakeAccessibility::set(row, "AXValue", platform::AXNumber::boolean(i % 2 == 0));
      setFrame(row, 110, 60.5 + i * 70, 380, 70);
      rows.push_back(row);
    }
    FakeAccessibility::set(section, "AXChildren", rows);
    sections.push_back(section);
  }
  FakeAccessibility::set(window, "AXChildren", sections);
  return window;
}

void BM_WalkThreeThousandElements(benchmark::State& state) {
  FakeAccessibility ax;
  Element window = buildTree(ax);
  platform::Rect frame{100, 50, 1000, 800};
  int64_t visited = 0;
  for (auto _ : state) {
    ax.calls.clear();  // the in-memory desktop logs every call
    rowpeek::TreeWalk walk{ax, frame, rowpeek::listRightEdge(frame), {}};
    rowpeek::walkElement(walk, window, 0);
    visited = walk.state.visitedCount;
    benchmark::DoNotOptimize(walk.state.items.data());
  }
  state.counters["visited"] = static_cast<double>(visited);
}
BENCHMARK(BM_WalkThreeThousandElements)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
