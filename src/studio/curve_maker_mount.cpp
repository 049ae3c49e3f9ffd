/*
 * Creates the curve maker panel on the first call to ensure and returns that same panel
 * afterwards. Traffic runs two ways: the panel asks its host object, which forwards to the
 * controller, and the controller opens or closes the panel through the delegate interface. The
 * controller's own reference to the panel decides whether one has to be made.
 */
#include "studio/curve_maker_mount.h"

#include "studio/edit/edits.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/panels/scene_explorer.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/curve_maker.h"

#include <QPointer>
#include <memory>

namespace {

// The controller as the panel sees it.
class StudioCurveMakerHost : public CurveMakerHost {
public:
  explicit StudioCurveMakerHost(EditorUIBuilder* b) : _b(b) {}

  Connector* hub() override { return _b ? _b->_ensure_connector() : nullptr; }
  GameMain* game_main() override { return _b ? _b->_get_game_main() : nullptr; }
  engine::Camera3D* camera() const override { return _b ? _b->camera_ref.data() : nullptr; }
  ExplorerView* explorer() const override { return _b ? _b->my_explorer.get() : nullptr; }
  QList<CurveExplorerRow> explorer_rows() const override {
    QList<CurveExplorerRow> out;
    // The cast gives null for an explorer of another type, and the panel then sees no selected
    // rows.
    auto* tree = _b ? qobject_cast<SceneExplorer*>(_b->my_explorer.object()) : nullptr;
    if (!tree) return out;
    for (const DeleteTarget& t : tree->selected_delete_targets()) out << CurveExplorerRow{t.type, t.id};
    return out;
  }
  // With the controller gone this answers true; otherwise its view-only state decides.
  bool may_edit() override { return !_b || !_b->view_only.refuses(); }
  Edits* edits() override { return _b ? _b->edits.get() : nullptr; }
  void refresh_explorer() override {
    if (!_b) return;
    _b->_refresh_entities_in_explorer();
    _b->_update_explorer_blocks();
  }
  void on_entity_selected(const QString& entity_id) override {
    if (_b) _b->_on_entity_selected(entity_id);
  }
  void close_curve_maker() override {
    if (_b) _b->_close_curve_maker();
  }

private:
  // Clears itself when the controller is destroyed, which is why each method above tests it before
  // use.
  QPointer<EditorUIBuilder> _b;
};

// The panel as the controller's delegate.
class StudioCurveMaker : public CurveMaker, public CurveMakerDelegate {
public:
  using CurveMaker::CurveMaker;
  void open_panel() override { CurveMaker::open_panel(); }
  void close_panel() override { CurveMaker::close_panel(); }
};

}  // namespace

namespace curve_maker_mount {

CurveMakerDelegate* ensure(EditorUIBuilder* b) {
  if (!b) return nullptr;
  // The reference reads as null once the panel has been destroyed, so a new one is then made
  // below.
  if (CurveMakerDelegate* d = b->curve_maker.get()) return d;
  QWidget* dock = (b->layout && b->layout->viewport_panel_ref) ? b->layout->viewport_panel_ref.data()
                                                               : b->viewport_container.data();
  auto* panel = new StudioCurveMaker(dock);
  panel->set_builder(std::make_unique<StudioCurveMakerHost>(b));
  b->add_child(panel->make_ticker());
  b->curve_maker.set(panel);
  return panel;
}

}  // namespace curve_maker_mount
