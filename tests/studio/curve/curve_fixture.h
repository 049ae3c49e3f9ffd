#pragma once

#include "studio/commands/commands_fixture.h"
#include "studio/edit/edits.h"
#include "studio/viewport/curve_angle_dial.h"
#include "studio/viewport/curve_maker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <memory>

// An explorer whose selected rows follow what it is told to focus or select.
class RowExplorer : public SelectionExplorer {
public:
  QStringList rows;
  bool focus_object(const QString& id, bool need_scroll, bool expand) override {
    SelectionExplorer::focus_object(id, need_scroll, expand);
    rows = {id};
    return true;
  }
  void select_ids(const QStringList& ids) override {
    SelectionExplorer::select_ids(ids);
    rows = ids;
  }
};

// The Studio controller as the panel sees it: the hub, its world model, the
// explorer above, and an edits door whose undo bracket keeps the world before
// each step; what the door tells is heard.
class FakeCurveHost : public CurveMakerHost {
public:
  Connector* the_hub = nullptr;
  RowExplorer* tree = nullptr;
  engine::Camera3D* cam = nullptr;
  QStringList undo_calls;
  QVariantMap before;
  int refreshes = 0;
  QList<EditChange> heard;
  std::unique_ptr<Edits> door;

  void make_door() {
    Edits::Undo bracket;
    bracket.open = [this](const QString& label) {
      undo_calls << QStringLiteral("push ") + label;
      before = the_hub->get_game_main()->get_world_snapshot();
    };
    bracket.close = [this] { undo_calls << QStringLiteral("finish"); };
    door = std::make_unique<Edits>([this] { return the_hub->get_game_main(); }, std::move(bracket));
    QObject::connect(door.get(), &Edits::changed, [this](const EditChange& c) { heard.append(c); });
  }

  Edits* edits() override { return door.get(); }
  Connector* hub() override { return the_hub; }
  GameMain* game_main() override { return the_hub ? the_hub->get_game_main() : nullptr; }
  engine::Camera3D* camera() const override { return cam; }
  ExplorerView* explorer() const override { return tree; }
  QList<CurveExplorerRow> explorer_rows() const override {
    QList<CurveExplorerRow> out;
    GameMain* gm = the_hub->get_game_main();
    for (const QString& id : tree->rows) {
      out << CurveExplorerRow{gm->_is_entity_id(id) ? QStringLiteral("entity") : QStringLiteral("block"), id};
    }
    return out;
  }
  void refresh_explorer() override { ++refreshes; }
  void on_entity_selected(const QString& id) override {
    the_hub->select_block_ids(the_hub->get_game_main()->get_entity_member_ids(id), false);
  }
};

// A curve maker panel open over a hub with a loaded world.
class CurveTest : public CommandsTest {
protected:
  void SetUp() override {
    CommandsTest::SetUp();
    hub->set_explorer(&rows);
    view = std::make_unique<QWidget>();
    view->resize(1000, 700);
    view->show();
    panel = new CurveMaker(view.get());
    auto h = std::make_unique<FakeCurveHost>();
    host = h.get();
    host->the_hub = hub;
    host->tree = &rows;
    host->make_door();
    panel->set_builder(std::move(h));
  }
  void TearDown() override {
    panel->clear_preview();
    view.reset();
    CommandsTest::TearDown();
  }
  // Selects blocks in the hub (and their rows) and opens the panel.
  void pick(const QStringList& ids) {
    if (ids.size() == 1) hub->select_block(ids.first(), false);
    else hub->select_block_ids(ids, false);
    rows.rows = ids;
  }
  void open() { panel->open_panel(); }
  engine::vec3 centre(const QString& id) const { return node(id)->global_position(); }
  // The world back as it was before the last undo step.
  void undo() { gm()->restore_world_snapshot(host->before); }
  QString status() const { return panel->status_label->text(); }
  QString selection() const { return panel->selection_label->text(); }

  RowExplorer rows;
  std::unique_ptr<QWidget> view;
  CurveMaker* panel = nullptr;
  FakeCurveHost* host = nullptr;
};

inline QVariantMap box(const QString& id, double x, double y, double z, double sx, double sy, double sz,
                       const QString& parent = QString()) {
  QVariantMap m = cube(id, x, y, z, parent);
  m["SizeX"] = sx;
  m["SizeY"] = sy;
  m["SizeZ"] = sz;
  return m;
}
