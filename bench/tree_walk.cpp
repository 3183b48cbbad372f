// One walk over an in-memory window tree of 3000 elements: two sections of chat rows, each row
// with a title, a description, a value and a frame, as the chat list shows them.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/fake/fake_desktop.h"
#include "rowpeek/reader.h"
#include "rowpeek/tree_walk.h"

namespace {

using platform::Node;
using platform::Rect;
using platform::Role;
using platform::fake::FakeAccessibility;

Node buildTree(FakeAccessibility& ax) {
  auto window = ax.newNode("window");
  window->role = Role::Window;
  window->frame = Rect{100, 50, 1000, 800};
  std::vector<Node> sections;
  const int rowsPerSection[] = {1499, 1498};  // 1 window + 2 sections + 2997 rows
  for (int s = 0; s < 2; ++s) {
    auto section = ax.newNode();
    section->role = Role::Group;
    section->frame = Rect{100, 50, 400, 800};
    std::vector<Node> rows;
    for (int i = 0; i < rowsPerSection[s]; ++i) {
      auto row = ax.newNode();
      row->role = Role::Row;
      row->title = "\u200EChat " + std::to_string(i) + "\u200F  ";
      row->description = "Last message preview, number " + std::to_string(i);
      row->value = i % 2 == 0 ? 1.0 : 0.0;
      row->frame = Rect{110, 60.5 + i * 70, 380, 70};
      rows.push_back(row);
    }
    section->children = rows;
    sections.push_back(section);
  }
  window->children = sections;
  return window;
}

void BM_WalkThreeThousandElements(benchmark::State& state) {
  FakeAccessibility ax;
  Node window = buildTree(ax);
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
