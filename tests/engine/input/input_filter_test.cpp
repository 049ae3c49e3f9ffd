#include "engine/input/input_filter.h"

#include "engine/core/node.h"
#include "engine/ui/windows.h"
#include "support/test_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using engine::InputFilter;

namespace {

// Records the events the tree's two passes hand it; can take them.
class Recorder : public engine::Node {
public:
  Recorder() {
    set_process_input(true);
    set_process_unhandled_input(true);
  }
  void input(engine::InputEvent& e) override {
    inputs << e.event->type();
    if (take_input) e.handled = true;
  }
  void unhandled_input(engine::InputEvent& e) override { unhandled << e.event->type(); }
  QList<QEvent::Type> inputs, unhandled;
  bool take_input = false;
};

// Counts what reaches a widget itself (after the application's filters).
class Counter : public QObject {
public:
  using QObject::QObject;
  int presses = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) ++presses;
    return false;
  }
};

class InputFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QMainWindow>();
    auto* central = new QWidget();
    auto* box = new QVBoxLayout(central);
    inner = new QWidget();
    button = new QPushButton(QStringLiteral("b"));
    box->addWidget(inner);
    box->addWidget(button);
    window->setCentralWidget(central);
    window->resize(300, 200);
    window->show();
    engine::ui::Windows::set_main_window(window.get());
    filter = std::make_unique<InputFilter>(&zvtest::tree());
    filter->install();
    recorder = new Recorder();
    zvtest::tree().root()->add_child(recorder);
  }
  void TearDown() override {
    delete recorder;
    filter.reset();
    engine::ui::Windows::set_main_window(nullptr);
    window.reset();
  }
  static void send_key(QWidget* to, QEvent::Type type, int key, quint32 scan, bool repeat = false, quint64 ts = 0) {
    QKeyEvent e(type, key, Qt::NoModifier, scan, 0, 0, QString(), repeat);
    e.setTimestamp(ts);
    QApplication::sendEvent(to, &e);
  }
  static void press(QWidget* on, quint64 ts) {
    const QPointF local(5, 5);
    QMouseEvent e(QEvent::MouseButtonPress, local, on->mapTo(on->window(), local), on->mapToGlobal(local),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(ts);
    QApplication::sendEvent(on, &e);
  }
  std::unique_ptr<QMainWindow> window;
  QWidget* inner = nullptr;
  QPushButton* button = nullptr;
  std::unique_ptr<InputFilter> filter;
  Recorder* recorder = nullptr;
};

}  // namespace

TEST_F(InputFilterTest, HeldKeysFollowMeaningAndPhysicalKeyAndGoWithTheFocus) {
  send_key(inner, QEvent::KeyPress, Qt::Key_W, 25, false, 1);
  send_key(inner, QEvent::KeyPress, Qt::Key_Shift, 50, false, 2);
  EXPECT_TRUE(filter->is_key_pressed(Qt::Key_W));
  EXPECT_TRUE(filter->is_physical_key_pressed(25));
  EXPECT_EQ(filter->held().modifiers(), Qt::ShiftModifier);
  // An auto-repeat release keeps the key down.
  send_key(inner, QEvent::KeyRelease, Qt::Key_W, 25, true, 3);
  EXPECT_TRUE(filter->is_key_pressed(Qt::Key_W));
  // The physical key takes the meaning it went down with, whatever it means now.
  send_key(inner, QEvent::KeyRelease, Qt::Key_Z, 25, false, 4);
  EXPECT_FALSE(filter->is_key_pressed(Qt::Key_W));
  EXPECT_FALSE(filter->is_physical_key_pressed(25));

  int lost = 0;
  QObject::connect(filter.get(), &InputFilter::focus_lost, [&] { ++lost; });
  press(inner, 5);
  EXPECT_TRUE(filter->is_mouse_button_pressed(Qt::LeftButton));
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(window.get(), &deactivate);
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(filter->held().is_empty());
}

TEST_F(InputFilterTest, TreeSeesEachEventOnceBeforeTheControls) {
  Counter on_button;
  button->installEventFilter(&on_button);
  // Not taken: the button gets the press; the tree saw it once although Qt
  // hands the event to each widget on the way up.
  press(button, 10);
  EXPECT_EQ(on_button.presses, 1);
  EXPECT_EQ(recorder->inputs, QList<QEvent::Type>{QEvent::MouseButtonPress});
  // Taken by a node: the control never sees it.
  recorder->take_input = true;
  press(button, 11);
  EXPECT_EQ(on_button.presses, 1);
  EXPECT_EQ(recorder->inputs.size(), 2);
  button->removeEventFilter(&on_button);
}

TEST_F(InputFilterTest, UnhandledInputOnlyForWhatNoControlTook) {
  // A plain widget does not take a press: it climbs to the window, once.
  press(inner, 20);
  EXPECT_EQ(recorder->unhandled, QList<QEvent::Type>{QEvent::MouseButtonPress});
  // A button takes it.
  press(button, 21);
  EXPECT_EQ(recorder->unhandled.size(), 1);
  // Keys the focused widget ignores reach the window as well.
  send_key(inner, QEvent::KeyPress, Qt::Key_A, 38, false, 22);
  EXPECT_EQ(recorder->unhandled.size(), 2);
  EXPECT_EQ(recorder->inputs.size(), 3);
}

TEST_F(InputFilterTest, OtherWindowsAreTrackedButNotRouted) {
  QWidget popup;
  popup.resize(50, 50);
  popup.show();
  send_key(&popup, QEvent::KeyPress, Qt::Key_Q, 24, false, 30);
  EXPECT_TRUE(filter->is_key_pressed(Qt::Key_Q));
  EXPECT_TRUE(recorder->inputs.isEmpty());
  EXPECT_TRUE(recorder->unhandled.isEmpty());
}
