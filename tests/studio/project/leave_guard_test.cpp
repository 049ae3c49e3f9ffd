/*
 * Puts a LeaveGuard between a wish to leave and the continuation that does it, and checks when
 * that continuation runs. Fixture plays the world behind the hooks: it holds the changed and
 * has-file flags, counts the calls and gives a preset answer to the question. The first two tests
 * answer through these hooks without a window, while the last one clears the ask hook and works
 * the real message box.
 */
#include "studio/leave_guard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Answer = LeaveGuard::Answer;

// A world that is changed or not, with or without a file, and a save that may fail.
struct Fixture {
  bool changes = true;
  bool file = true;
  bool save_works = true;
  int saves = 0, save_as_opened = 0, discards = 0, asked = 0;
  std::function<void(bool)> save_as_done;
  Answer answer = Answer::Cancel;

  // The hooks capture this, so a Fixture must be declared before the guard that uses it.
  LeaveGuard::Hooks hooks() {
    LeaveGuard::Hooks h;
    h.has_changes = [this] { return changes; };
    h.has_file = [this] { return file; };
    h.save = [this] {
      ++saves;
      // The hook returns nothing, so a blocked save shows only in changes staying true; the guard
      // must look again before it goes on.
      if (save_works) changes = false;
    };
    h.save_as = [this](std::function<void(bool)> done) {
      ++save_as_opened;
      save_as_done = std::move(done);
    };
    h.discard = [this] { ++discards; };
    h.ask = [this](const QString&, LeaveGuard::Reply reply) {
      ++asked;
      // Replies before ask has returned, so the guard has to cope with an answer that arrives
      // inside its own call.
      reply(answer);
    };
    return h;
  }
};

}  // namespace

TEST(LeaveGuard, AsksOnlyOverChangesAndGoesOnAsAnswered) {
  struct Case {
    const char* name;
    bool changes, file, save_works;
    Answer answer;
    int asked, saves, save_as, discards;
    bool goes;
  };
  // In the last row Save As opens but its callback is not invoked, so the guard is still waiting
  // and goes is false.
  const Case cases[] = {
      {"unchanged: no question", false, true, true, Answer::Cancel, 0, 0, 0, 0, true},
      {"cancel stays", true, true, true, Answer::Cancel, 1, 0, 0, 0, false},
      {"don't save drops the changes", true, true, true, Answer::DontSave, 1, 0, 0, 1, true},
      {"save with a file", true, true, true, Answer::Save, 1, 1, 0, 0, true},
      {"a blocked save stays", true, true, false, Answer::Save, 1, 1, 0, 0, false},
      {"save without a file opens Save As", true, false, true, Answer::Save, 1, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.changes = c.changes;
    f.file = c.file;
    f.save_works = c.save_works;
    f.answer = c.answer;
    LeaveGuard guard(f.hooks(), nullptr);
    bool went = false;
    guard.leave(QStringLiteral("leaving"), [&] { went = true; });
    EXPECT_EQ(f.asked, c.asked);
    EXPECT_EQ(f.saves, c.saves);
    EXPECT_EQ(f.save_as_opened, c.save_as);
    EXPECT_EQ(f.discards, c.discards);
    EXPECT_EQ(went, c.goes);
    EXPECT_FALSE(guard.asking());
  }
}

TEST(LeaveGuard, SaveAsGoesOnOnlyOnceTheFileIsWritten) {
  for (bool written : {true, false}) {
    Fixture f;
    f.file = false;
    f.answer = Answer::Save;
    LeaveGuard guard(f.hooks(), nullptr);
    int went = 0;
    guard.leave(QStringLiteral("leaving"), [&] { ++went; });
    ASSERT_TRUE(f.save_as_done);
    EXPECT_EQ(went, 0);
    f.save_as_done(written);
    EXPECT_EQ(went, written ? 1 : 0);
  }
}

TEST(LeaveGuard, TheDialogOffersSaveDontSaveCancelAndClosingItCancels) {
  QWidget window;
  Fixture f;
  LeaveGuard::Hooks hooks = f.hooks();
  hooks.ask = {};  // the real dialog
  LeaveGuard guard(hooks, &window);
  int went = 0;
  guard.leave(QStringLiteral("leaving"), [&] { ++went; });
  EXPECT_TRUE(guard.asking());
  guard.leave(QStringLiteral("leaving"), [&] { ++went; });  // a second close while it asks: one question
  auto boxes = window.findChildren<QMessageBox*>(QStringLiteral("LeaveGuardDialog"));
  ASSERT_EQ(boxes.size(), 1);
  QStringList labels;
  for (QAbstractButton* b : boxes[0]->buttons()) labels << b->text();
  // Button order in a message box follows the platform's layout, so the labels are sorted before
  // comparing.
  labels.sort();
  EXPECT_EQ(labels, (QStringList{"Cancel", "Don't Save", "Save"}));
  EXPECT_EQ(boxes[0]->windowTitle(), QStringLiteral("Unsaved changes"));
  boxes[0]->reject();  // Escape
  // Delivers the box's deferred deletion; otherwise the search after the next leave could find the
  // old box too and count 2.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard.asking());
  EXPECT_EQ(went, 0);

  guard.leave(QStringLiteral("leaving"), [&] { ++went; });
  boxes = window.findChildren<QMessageBox*>(QStringLiteral("LeaveGuardDialog"));
  ASSERT_EQ(boxes.size(), 1);
  boxes[0]->findChild<QAbstractButton*>(QStringLiteral("DontSaveButton"))->click();
  EXPECT_EQ(went, 1);
  EXPECT_EQ(f.discards, 1);
}
