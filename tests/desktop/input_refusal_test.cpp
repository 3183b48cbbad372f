// A synthetic click on a prompt button is refused in sight of the person: the question gives way
// to "Only your own click counts". The screen is checked against the same pill drawn with that
// text as its question, pixel for pixel, so no text recognition is needed.
#include "tests/desktop/input_overlay_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::kFirstButton;
using overlayinput::Overlay;
using overlayinput::OverlayInputTest;

// The prompt's question line on the 1440 × 900 screen (top-left origin): the 480 × 96 pill is
// centred and hangs 10 points below the top; the line is (16, 56, 448, 22) from its bottom left.
constexpr int kLabelWidth = 448;
constexpr int kLabelHeight = 22;
constexpr int kLabelX = (1440 - 480) / 2 + 16;
constexpr int kLabelY = 10 + 96 - 56 - kLabelHeight;

class PromptRefusalTest : public OverlayInputTest {
 protected:
  void SetUp() override {
    OverlayInputTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    char pattern[] = "/tmp/wp-refusal-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::unique_ptr<Overlay> startAsking(const std::string& question) {
    return start({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", question}}}});
  }

  // Saves the question line as it is on screen now.
  std::string captureLabel(const std::string& name) {
    const std::string path = dir_ + "/" + name + ".png";
    const std::string crop = std::to_string(kLabelWidth) + "x" + std::to_string(kLabelHeight) + "+" +
                             std::to_string(kLabelX) + "+" + std::to_string(kLabelY);
    auto r = desktop().run({"import", "-window", "root", "-crop", crop, "+repage", "png:" + path}, 20);
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  }

  // How many pixels of two captures differ; -1 when they cannot be compared.
  long differingPixels(const std::string& a, const std::string& b) {
    auto r = desktop().run({"compare", "-metric", "AE", a, b, "null:"}, 20);
    if (r.status != 0 && r.status != 1) {
      ADD_FAILURE() << "compare failed: " << r.err;
      return -1;
    }
    return std::strtol(r.err.c_str(), nullptr, 10);
  }

 private:
  std::string dir_;
};

TEST_F(PromptRefusalTest, ASyntheticClickPrintsNothingAndTheQuestionReadsOnlyYourOwnClickCounts) {
  auto overlay = startAsking("Send the message?");
  ASSERT_TRUE(overlay->running()) << overlay->errors();
  const std::string question = captureLabel("question");

  syntheticMoveTo(kFirstButton);
  synthetic({"click", "1"});
  std::string refused;
  const bool changed = Overlay::waitFor(
      [&] {
        refused = captureLabel("refused");
        return differingPixels(question, refused) > 0;
      },
      3);
  EXPECT_TRUE(changed) << "the question line still shows the question after the synthetic click";
  EXPECT_TRUE(overlay->answers().empty()) << overlay->output();
  EXPECT_EQ(overlay->output().find('\n') + 1, overlay->output().size()) << "only the readiness line";
  EXPECT_TRUE(overlay->running()) << overlay->errors();
  overlay.reset();

  // The same pill whose question is the refusal's own text, the pointer where it was.
  auto reference = startAsking("Only your own click counts");
  ASSERT_TRUE(reference->running()) << reference->errors();
  syntheticMoveTo(kFirstButton);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string expected = captureLabel("expected");
  EXPECT_GT(differingPixels(question, expected), 0) << "the two texts draw alike: the comparison shows nothing";
  EXPECT_EQ(differingPixels(refused, expected), 0) << "the refused prompt does not read \"Only your own click counts\"";
}

}  // namespace
