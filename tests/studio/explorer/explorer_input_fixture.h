/*
 * Drives a real SceneExplorer with synthetic mouse and key events and turns the signals it emits
 * into text that tests compare. ExplorerInput fills the world, shows the widget, lets it lay out
 * its rows and only then attaches the SignalLog, so signals from the first fill are not recorded.
 * The helpers find a row by its caption, take a point on it and send the event straight to the
 * widget, so results can be checked on the next line. Nothing here carries a request out: the log
 * only listens, so the world stays as SetUp made it unless a test changes it.
 */
#pragma once

#include "studio/panels/explorer_fixture.h"
#include "support/test_util.h"

#include <QApplication>
#include <QMouseEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <memory>

// Every request the explorer sends, one line each: "name(arg, arg)".
struct SignalLog {
  QStringList lines;
  // The lambdas keep a pointer to this log, so a copy or a moved log would not receive the lines.
  // The fixture holds it through a unique_ptr, which keeps its address fixed.
  explicit SignalLog(SceneExplorer& x) {
    // Only the pointer to the name is captured and it is read at each signal, so the name must be
    // a string literal or live as long as the connection.
    auto on1 = [this](const char* name) {
      return [this, name](const QString& a) { lines << QStringLiteral("%1(%2)").arg(QLatin1String(name), a); };
    };
    auto on2 = [this](const char* name) {
      return [this, name](const QString& a, const QString& b) {
        // One arg() call fills all places in a single pass, so a name that itself contains "%1" is
        // not substituted again.
        lines << QStringLiteral("%1(%2, %3)").arg(QLatin1String(name), a, b);
      };
    };
    auto on0 = [this](const char* name) { return [this, name] { lines << QStringLiteral("%1()").arg(QLatin1String(name)); }; };
    auto list = [this](const char* name) {
      return [this, name](const QStringList& ids) {
        // Ids are joined by spaces: b1 and b2 give "multi_objects_selected(b1 b2)".
        lines << QStringLiteral("%1(%2)").arg(QLatin1String(name), ids.join(QLatin1Char(' ')));
      };
    };
    using X = SceneExplorer;
    QObject::connect(&x, &X::block_selected, on1("block_selected"));
    QObject::connect(&x, &X::entity_selected, on1("entity_selected"));
    QObject::connect(&x, &X::script_selected, on1("script_selected"));
    QObject::connect(&x, &X::lighting_selected, on0("lighting_selected"));
    QObject::connect(&x, &X::multi_objects_selected, list("multi_objects_selected"));
    QObject::connect(&x, &X::block_copy_requested, on1("block_copy"));
    QObject::connect(&x, &X::block_cut_requested, on1("block_cut"));
    QObject::connect(&x, &X::block_paste_requested, on0("block_paste"));
    QObject::connect(&x, &X::block_duplicate_requested, [this](const QString& id, bool at) {
      lines << QStringLiteral("block_duplicate(%1, %2)").arg(id, at ? QStringLiteral("true") : QStringLiteral("false"));
    });
    QObject::connect(&x, &X::block_remove_requested, on1("block_remove"));
    QObject::connect(&x, &X::object_save_json_requested, on1("save_json"));
    QObject::connect(&x, &X::block_add_requested, on2("block_add"));
    QObject::connect(&x, &X::script_new_requested, on1("script_new"));
    QObject::connect(&x, &X::script_delete_requested, on1("script_delete"));
    QObject::connect(&x, &X::script_copy_requested, on1("script_copy"));
    QObject::connect(&x, &X::script_cut_requested, on1("script_cut"));
    QObject::connect(&x, &X::script_paste_requested, on1("script_paste"));
    QObject::connect(&x, &X::script_duplicate_requested, on1("script_duplicate"));
    QObject::connect(&x, &X::entity_add_requested, on1("entity_add"));
    QObject::connect(&x, &X::entity_remove_requested, on1("entity_remove"));
    QObject::connect(&x, &X::entity_duplicate_requested, on1("entity_duplicate"));
    QObject::connect(&x, &X::entity_export_requested, on1("entity_export"));
    QObject::connect(&x, &X::entity_ungroup_requested, on1("entity_ungroup"));
    QObject::connect(&x, &X::group_selection_requested, on0("group_selection"));
    QObject::connect(&x, &X::reparent_requested, [this](const QStringList& ids, const QString& parent) {
      lines << QStringLiteral("reparent(%1 -> %2)").arg(ids.join(QLatin1Char(' ')), parent);
    });
    QObject::connect(&x, &X::block_rename_inline_requested, on2("block_rename"));
    QObject::connect(&x, &X::script_rename_inline_requested, on2("script_rename"));
    QObject::connect(&x, &X::entity_rename_inline_requested, on2("entity_rename"));
    QObject::connect(&x, &X::block_rename_requested, on1("block_rename_dialog"));
  }
  // An empty log gives an empty string, which is how tests state that no request was sent.
  QString joined() const { return lines.join(QStringLiteral("; ")); }
  void clear() { lines.clear(); }
};

// A house with two floors of content, a folder, a light and loose things,
// shown in a window so that rows have places on screen.
//   World
//     House (Model m1): Wall b1 (with script Door s1), Roof b2, Lamp (Light l1 on b1), Box (Folder f1: Crate b4)
//     Hut (Model m2): Post b5, Spin (script s2)
//     Floor b3, Boot (script s3), Lighting
class ExplorerInput : public ::testing::Test {
public:
  void SetUp() override {
    w.entity("m1", "Model", "House");
    w.entity("f1", "Folder", "Box", "m1");
    w.entity("m2", "Model", "Hut");
    // The light names b1 as its parent before that block is added; the rows are built later, in
    // show_in.
    w.entity("l1", "Light", "Lamp", "b1");
    w.block("b1", "Wall", "m1");
    w.block("b2", "Roof", "m1");
    w.block("b4", "Crate", "f1");
    w.block("b5", "Post", "m2");
    w.block("b3", "Floor");
    w.script("s1", "Door", "b1");
    w.script("s2", "Spin", "m2");
    w.script("s3", "Boot");
    x = std::make_unique<SceneExplorer>();
    x->resize(360, 700);
    w.show_in(*x);
    x->show();
    // Row rectangles are needed for every mouse helper, so the pending show and layout events run
    // first.
    QApplication::processEvents();
    log = std::make_unique<SignalLog>(*x);
    zvtest::pump_frames(1);  // the guards of the first rebuild
  }
  void TearDown() override {
    log.reset();
    x.reset();
    zvtest::pump_frames(1);
  }

  QTreeWidgetItem* row(const char* name) const {
    // World is the row the search starts from, so it is answered separately.
    if (QStringLiteral("World") == QLatin1String(name)) return x->world_row();
    QTreeWidgetItem* r = row_named(x->world_row(), QString::fromUtf8(name));
    // ASSERT cannot be used in a function that returns a value, so a missing row is reported and
    // null still goes back to the caller.
    EXPECT_NE(r, nullptr) << name;
    return r;
  }
  // A point on the row's text, clear of the fold arrow.
  QPoint on(QTreeWidgetItem* r) const {
    // The rectangle is in viewport coordinates and is already indented by the row's depth, so the
    // point can be sent to the viewport unchanged.
    const QRect rect = x->visualItemRect(r);
    return QPoint(rect.left() + 24, rect.center().y());
  }
  void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Qt reports the buttons still held after the event, so a release carries none while a press
    // or double click carries its own button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent ev(type, QPointF(at), QPointF(x->viewport()->mapToGlobal(at)), button, held, mods);
    // Item views take mouse input through their viewport. sendEvent returns after the event has
    // been handled, so no event loop is needed before checking.
    QApplication::sendEvent(x->viewport(), &ev);
  }
  void press(const char* name, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, on(row(name)), Qt::LeftButton, mods);
  }
  void release(const char* name) { mouse(QEvent::MouseButtonRelease, on(row(name))); }
  void click(const char* name, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The modifiers go with the press alone; the release is sent without them.
    press(name, mods);
    release(name);
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent ev(QEvent::KeyPress, k, mods);
    // Keys go to the tree itself, not the viewport, and reach it whether or not the window has
    // focus.
    QApplication::sendEvent(x.get(), &ev);
  }
  // Selected rows by name, in row order.
  QString selected() const {
    QStringList out;
    for (QTreeWidgetItem* r : x->selected_rows()) out << r->text(0);
    return out.join(QLatin1Char(' '));
  }
  QString remembered() const {
    // Shows all three remembered ids at once, so a leftover is visible: after picking Post it
    // reads "block=b5 entity= script=".
    return QStringLiteral("block=%1 entity=%2 script=%3").arg(x->selected_id, x->selected_entity_id(), x->selected_script_id);
  }

  ExplorerWorld w;
  std::unique_ptr<SceneExplorer> x;
  std::unique_ptr<SignalLog> log;
};
