#include <gtest/gtest.h>

#include "tests/focus/focus_desktop.h"
#include "watchpane/focus/focus_modes.h"

namespace focustest {
namespace {

constexpr const char* kMail = "com.example.Mail";
constexpr const char* kEditor = "com.example.Editor";
constexpr pid_t kMailPid = 20;
constexpr pid_t kEditorPid = 30;

// The person worked in Mail; the agent drove Editor, which is now in front.
class Restore : public ::testing::Test {
 protected:
  Restore() {
    mail = d.runApp(kMailPid, kMail, "Mail");
    editor = d.runApp(kEditorPid, kEditor, "Editor");
    d.desktop.workspace.frontmost = editor;
    mailDrafts = d.addWindow(kMailPid, "Drafts");
    mailInbox = d.addWindow(kMailPid, "Inbox");
    d.setFront(kMailPid, mailDrafts);
    editorOther = d.addWindow(kEditorPid, "Other.txt");
    editorNotes = d.addWindow(kEditorPid, "Notes.txt");
    d.setFront(kEditorPid, editorOther);
    // An activated window becomes its application's front window.
    d.ax().onAction = [this](const platform::fake::FakeCall& call) {
      if (call.op != "activateWindow") return;
      for (pid_t pid : {kMailPid, kEditorPid}) {
        for (const auto& w : d.ax().applicationNode(pid)->windows) {
          if (FocusDesktop::idOf(w) == call.nodeId) d.setFront(pid, w);
        }
      }
    };
  }

  // Activation takes at once, as on a responsive desktop.
  void activationTakes() {
    d.desktop.workspace.onActivate = [this](const RunningApplication& app) { d.desktop.workspace.frontmost = app; };
  }

  int restore(const std::string& json, std::optional<std::string> flag = std::nullopt) {
    return watchpane::runRestore(d.platform(), json, flag);
  }
  const std::string& printed() { return d.desktop.output.printed; }
  static std::string result(const std::string& frontmost, bool hadError, bool restored, const std::string& title) {
    return std::string("{\"frontmost\":\"") + frontmost + "\",\"had_error\":" + (hadError ? "true" : "false") +
           ",\"restored\":" + (restored ? "true" : "false") + ",\"window_title\":\"" + title + "\"}\n";
  }

  FocusDesktop d;
  RunningApplication mail, editor;
  Node mailDrafts, mailInbox, editorOther, editorNotes;
  const std::string full = R"({"bundle":"com.example.Mail","name":"Mail","window_title":"Inbox",)"
                           R"("target_bundle":"com.example.Editor","target_window_title":"Notes.txt"})";
};

TEST_F(Restore, NothingNamedRestoresNothingAndExitsZero) {
  for (const char* json : {"{}", "not json", "[1,2]", "", "\"text\"", R"({"bundle":12,"window_title":"Inbox"})",
                           R"({"bundle":null})", R"({"bundle":true})", R"({"bundle":{"id":"com.example.Mail"}})"}) {
    SCOPED_TRACE(json);
    d.desktop.output.printed.clear();
    EXPECT_EQ(restore(json), 0);
    EXPECT_EQ(printed(), result(kEditor, false, false, "Other.txt"));
  }
  EXPECT_TRUE(d.desktop.workspace.activations.empty());
  EXPECT_TRUE(d.desktop.application.yieldedTo.empty());
  EXPECT_EQ(d.writeCount(), 0);
}

TEST_F(Restore, BringsThePersonsApplicationAndWindowBack) {
  activationTakes();
  double start = d.desktop.clock.absoluteTime();

  EXPECT_EQ(restore(full), 0);
  EXPECT_EQ(printed(), result(kMail, false, true, "Inbox"));

  // Accessibility request, yield, then activation without options.
  Node mailApp = d.ax().applicationNode(kMailPid);
  EXPECT_EQ(d.writesTo(mailApp), std::vector<std::string>{"activateApplication"});
  EXPECT_EQ(FakeAccessibility::of(mailApp).answerTimeout, 1.5);
  ASSERT_EQ(d.desktop.application.yieldedTo.size(), 1u);
  EXPECT_EQ(d.desktop.application.yieldedTo[0], mail);
  ASSERT_EQ(d.desktop.workspace.activations.size(), 1u);
  EXPECT_EQ(d.desktop.workspace.activations[0].first, mail);
  EXPECT_EQ(d.desktop.workspace.activations[0].second, 0u);

  // Once in front the polls do not wait: only the raise settle runs the loop.
  EXPECT_EQ(d.writesTo(mailInbox), kRaised);
  EXPECT_EQ(d.desktop.application.runUntilCount, 1);
  EXPECT_NEAR(d.desktop.clock.absoluteTime() - start, 0.06, 1e-6);
  // The target is left alone without the error flag.
  EXPECT_TRUE(d.writesTo(editorNotes).empty());
  EXPECT_TRUE(d.desktop.input.posted.empty());
}

TEST_F(Restore, IllFormedBytesInTheRecordReadAsReplacementCharacters) {
  activationTakes();
  // A Latin-1 byte in a member that is not read, then in the window title itself.
  EXPECT_EQ(restore("{\"bundle\":\"com.example.Mail\",\"name\":\"Ma\xE9il\",\"window_title\":\"Inbox\"}"), 0);
  EXPECT_EQ(printed(), result(kMail, false, true, "Inbox"));
  EXPECT_EQ(d.writesTo(mailInbox), kRaised);

  FocusDesktop other;
  other.runApp(kMailPid, kMail, "Mail");
  other.addWindow(kMailPid, "Drafts");
  Node replaced = other.addWindow(kMailPid, "Caf\xEF\xBF\xBD");
  other.desktop.workspace.onActivate = [&](const RunningApplication& app) { other.desktop.workspace.frontmost = app; };
  // Activating the window makes it the application's front window, as on a desktop.
  other.ax().onAction = [&](const platform::fake::FakeCall& call) {
    if (call.op == "activateWindow" && call.nodeId == FocusDesktop::idOf(replaced)) other.setFront(kMailPid, replaced);
  };
  EXPECT_EQ(watchpane::runRestore(other.platform(), "{\"bundle\":\"com.example.Mail\",\"window_title\":\"Caf\xE9\"}",
                                  std::nullopt),
            0);
  EXPECT_EQ(other.writesTo(replaced), kRaised);
}

TEST_F(Restore, PollsWaitOnlyUntilTheApplicationIsInFront) {
  double start = d.desktop.clock.absoluteTime();
  // The activation takes effect during the fourth wait.
  d.desktop.application.onWait = [&](double) {
    if (d.desktop.application.runUntilCount == 4) d.desktop.workspace.frontmost = mail;
  };
  EXPECT_EQ(restore(R"({"bundle":"com.example.Mail"})"), 0);
  EXPECT_EQ(printed(), result(kMail, false, true, "Drafts"));
  EXPECT_EQ(d.desktop.application.runUntilCount, 4);
  EXPECT_NEAR(d.desktop.clock.absoluteTime() - start, 4 * 0.08, 1e-6);
  EXPECT_EQ(d.writeCount(), 1);  // only the frontmost request: no window title, no raise
}

TEST_F(Restore, ActivationThatNeverTakesPollsTwentyTimesAndFails) {
  double start = d.desktop.clock.absoluteTime();
  EXPECT_EQ(restore(full), 1);
  EXPECT_EQ(printed(), result(kEditor, false, false, "Other.txt"));
  // 20 poll waits, then the raise and its settle all the same.
  EXPECT_EQ(d.desktop.application.runUntilCount, 21);
  EXPECT_NEAR(d.desktop.clock.absoluteTime() - start, 20 * 0.08 + 0.06, 1e-6);
  EXPECT_EQ(d.writesTo(mailInbox), kRaised);
  EXPECT_TRUE(d.desktop.processes.sleeps.empty());
}

TEST_F(Restore, PersonsApplicationAlreadyInFrontIsOnlyRaised) {
  d.desktop.workspace.frontmost = mail;
  EXPECT_EQ(restore(full), 0);
  EXPECT_EQ(printed(), result(kMail, false, true, "Inbox"));
  EXPECT_TRUE(d.desktop.workspace.activations.empty());
  EXPECT_TRUE(d.desktop.application.yieldedTo.empty());
  EXPECT_TRUE(d.writesTo(d.ax().applicationNode(kMailPid)).empty());
  EXPECT_EQ(d.writesTo(mailInbox), kRaised);
  EXPECT_EQ(d.desktop.application.runUntilCount, 1);
}

TEST_F(Restore, PersonsApplicationNotRunningFailsEvenAfterTidying) {
  std::string json = R"({"bundle":"com.example.Gone","window_title":"Inbox",)"
                     R"("target_bundle":"com.example.Editor","target_window_title":"Notes.txt"})";
  d.openMenu(kEditorPid);
  EXPECT_EQ(restore(json, "1"), 1);
  EXPECT_EQ(printed(), result(kEditor, true, false, "Notes.txt"));
  EXPECT_EQ(d.desktop.input.posted.size(), 2u);
  EXPECT_EQ(d.writesTo(editorNotes), kRaised);
  EXPECT_TRUE(d.desktop.workspace.activations.empty());
}

TEST_F(Restore, ErrorFlagIsOnlyTheExactTextOne) {
  struct Case {
    std::optional<std::string> flag;
    bool set;
  } cases[] = {{std::nullopt, false}, {"1", true},   {"true", false}, {"yes", false}, {"2", false},
               {"", false},           {" 1", false}, {"01", false},   {"1 ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag.value_or("(none)"));
    FocusDesktop fresh;
    auto front = fresh.runApp(kEditorPid, kEditor, "Editor");
    fresh.desktop.workspace.frontmost = front;
    fresh.openMenu(kEditorPid);
    Node notes = fresh.addWindow(kEditorPid, "Notes.txt");

    EXPECT_EQ(watchpane::runRestore(fresh.platform(),
                                    R"({"target_bundle":"com.example.Editor","target_window_title":"Notes.txt"})",
                                    c.flag),
              0);
    EXPECT_EQ(fresh.desktop.output.printed, result(kEditor, c.set, false, "Notes.txt"));
    EXPECT_EQ(fresh.desktop.input.posted.size(), c.set ? 2u : 0u);
    EXPECT_EQ(fresh.writesTo(notes), c.set ? kRaised : std::vector<std::string>{});
  }
}

TEST_F(Restore, OpenMenuOfTheTargetGetsEscapeDownAndUp) {
  activationTakes();
  d.openMenu(kEditorPid);
  size_t postedBeforeActivation = 99;
  d.desktop.workspace.onActivate = [&](const RunningApplication& app) {
    postedBeforeActivation = d.desktop.input.posted.size();
    d.desktop.workspace.frontmost = app;
  };
  double start = d.desktop.clock.absoluteTime();

  EXPECT_EQ(restore(full, "1"), 0);
  EXPECT_EQ(printed(), result(kMail, true, true, "Inbox"));

  using platform::fake::PostedKey;
  EXPECT_EQ(d.desktop.input.posted, (std::vector<PostedKey>{{kEditorPid, platform::Key::Escape, true},
                                                            {kEditorPid, platform::Key::Escape, false}}));
  EXPECT_EQ(postedBeforeActivation, 2u);

  // Menu settle, then the raise settle of the person's window.
  EXPECT_NEAR(d.desktop.clock.absoluteTime() - start, 0.12 + 0.06, 1e-6);
  EXPECT_EQ(d.writesTo(editorNotes), kRaised);
  EXPECT_EQ(d.writesTo(mailInbox), kRaised);

  // The menu check uses the shorter time-out; the later raise sets the usual one again.
  std::vector<double> editorTimeouts;
  for (const auto& call : d.ax().calls) {
    if (call.op == "timeout" && call.nodeId == FocusDesktop::idOf(d.ax().applicationNode(kEditorPid))) {
      editorTimeouts.push_back(call.timeout);
    }
  }
  EXPECT_EQ(editorTimeouts, (std::vector<double>{1.0, 1.5}));
}

TEST_F(Restore, NoOpenMenuPostsNoKey) {
  activationTakes();
  EXPECT_EQ(restore(full, "1"), 0);
  EXPECT_TRUE(d.desktop.input.posted.empty());
  EXPECT_EQ(d.ax().count("openMenus"), 1);
  EXPECT_EQ(d.writesTo(editorNotes), kRaised);
  EXPECT_EQ(d.desktop.application.runUntilCount, 1);  // no menu settle
}

TEST_F(Restore, EscapeThatCannotBeMadeIsSkipped) {
  activationTakes();
  d.openMenu(kEditorPid);
  d.desktop.input.keyEventsAvailable = false;
  EXPECT_EQ(restore(full, "1"), 0);
  EXPECT_TRUE(d.desktop.input.posted.empty());
  EXPECT_EQ(d.desktop.application.runUntilCount, 2);  // the menu settle still runs
}

TEST_F(Restore, EmptyTargetTitleStillClosesTheMenuButRaisesNoTargetWindow) {
  activationTakes();
  d.openMenu(kEditorPid);
  EXPECT_EQ(restore(R"({"bundle":"com.example.Mail","target_bundle":"com.example.Editor"})", "1"), 0);
  EXPECT_EQ(d.desktop.input.posted.size(), 2u);
  EXPECT_TRUE(d.writesTo(editorNotes).empty());
  EXPECT_TRUE(d.writesTo(editorOther).empty());
}

TEST_F(Restore, TargetWithoutProcessIsLeftAlone) {
  activationTakes();
  d.desktop.workspace.running.push_back(RunningApplication{0, "com.example.Zero", "Zero"});
  d.openMenu(0);
  EXPECT_EQ(restore(R"({"bundle":"com.example.Mail","target_bundle":"com.example.Zero","target_window_title":"A"})",
                    "1"),
            0);
  EXPECT_TRUE(d.desktop.input.posted.empty());
  for (const auto& call : d.ax().calls) {
    EXPECT_FALSE(call.op == "application" && call.nodeId == FocusDesktop::idOf(d.ax().applicationNode(0)));
  }
}

TEST_F(Restore, PersonsApplicationWithoutProcessIsActivatedWithoutAccessibility) {
  RunningApplication zero{0, "com.example.Zero", "Zero"};
  d.desktop.workspace.running.insert(d.desktop.workspace.running.begin(), zero);
  activationTakes();
  EXPECT_EQ(restore(R"({"bundle":"com.example.Zero","window_title":"Inbox"})"), 0);
  EXPECT_EQ(printed(), result("com.example.Zero", false, true, ""));
  EXPECT_EQ(d.desktop.workspace.activations.size(), 1u);
  EXPECT_EQ(d.desktop.application.yieldedTo.size(), 1u);
  EXPECT_EQ(d.callCount("application"), 0);
  EXPECT_EQ(d.ax().availabilityChecks, 0);
}

TEST_F(Restore, WithoutTrustActivationIsStillAskedFor) {
  activationTakes();
  d.ax().available = platform::Availability::NoService;
  d.openMenu(kEditorPid);
  EXPECT_EQ(restore(full, "1"), 0);
  EXPECT_EQ(printed(), result(kMail, true, true, ""));
  EXPECT_EQ(d.callCount("application"), 0);
  EXPECT_TRUE(d.desktop.input.posted.empty());
  EXPECT_EQ(d.desktop.application.yieldedTo.size(), 1u);
  EXPECT_EQ(d.desktop.workspace.activations.size(), 1u);
}

TEST_F(Restore, ResultReadsTheDesktopAfresh) {
  activationTakes();
  // The person switches to Editor while the window settles.
  d.desktop.application.onWait = [&](double) { d.desktop.workspace.frontmost = editor; };
  EXPECT_EQ(restore(full), 1);
  EXPECT_EQ(printed(), result(kEditor, false, false, "Other.txt"));

  FocusDesktop empty;
  empty.runApp(kMailPid, kMail, "Mail");
  empty.desktop.workspace.onActivate = [&](const RunningApplication&) {};
  EXPECT_EQ(watchpane::runRestore(empty.platform(), R"({"bundle":"com.example.Mail"})", std::nullopt), 1);
  EXPECT_EQ(empty.desktop.output.printed, result("", false, false, ""));
}

TEST_F(Restore, ResultEscapesLikeThePlatformWriter) {
  auto odd = d.runApp(60, "com.example/odd", "Odd");
  d.desktop.workspace.frontmost = odd;
  d.addWindow(60, "R\xC3\xA9sum\xC3\xA9 / \"draft\"\t1");
  EXPECT_EQ(restore("{}"), 0);
  EXPECT_EQ(printed(), "{\"frontmost\":\"com.example\\/odd\",\"had_error\":false,\"restored\":false,"
                       "\"window_title\":\"R\xC3\xA9sum\xC3\xA9 \\/ \\\"draft\\\"\\t1\"}\n");
}

}  // namespace
}  // namespace focustest
