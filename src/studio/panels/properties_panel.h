#pragma once

// The Studio's properties inspector: one column of rows in a vertical scroll
// area, showing and editing what is selected. Pages: one block, several
// blocks (the first block's values, edits applied to all), several objects
// (a read-only count), an entity (the Object section, with the component's
// own section for lights and components) and the world's lighting. Edits are
// written at once through the edits door, and the page follows what the door
// tells: the shown block's changes, a drag's moves as they happen, and a new
// selection.

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/math/color.h"
#include "studio/panels/component_page.h"
#include "studio/panels/properties_view.h"
#include "studio/viewport/connector.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class Connector;
class GameMain;
class QColorDialog;
class QComboBox;
class QDoubleSpinBox;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class SnapCheck;

namespace engine {
class MeshNode;
}

class PropertiesPanel : public engine::Node, public PropertiesView {
  Q_OBJECT
public:
  static constexpr double LIVE_EPS = 0.00001;
  static constexpr double LIVE_ROT_EPS = 0.001;
  static constexpr const char* RENAME_FIELD_FLAG = "is_rename_field";

  // What the panel asks of the Studio controller. Each entry may be empty:
  // the step that needs it is then skipped.
  struct Builder {
    std::function<Connector*()> connector_ref;
    std::function<Connector*()> find_connector;
    std::function<GameMain*()> get_game_main;
    std::function<void(const QString&)> push_undo;
    std::function<void()> finish_undo;
    std::function<void(const QString&)> start_parent_pick;
    std::function<void(const QString&)> start_primary_pick;
    std::function<void(const QString&, const QString&)> on_entity_rename_inline;
    std::function<void()> update_explorer_blocks;
    // Moves the light's marker in the view after each Light write.
    std::function<void(const QString&)> refresh_light_gizmo;
    // Starts picking the block or model a weld field names (entity id, field).
    std::function<void(const QString&, const QString&)> start_weld_pick;
    // False when the world may not be edited here (the shell says why).
    std::function<bool()> may_edit;
    // The edits door the block fields are written through; unset: the hub's.
    std::function<Edits*()> edits;
  };

  PropertiesPanel();
  ~PropertiesPanel() override;

  // Keeps the builder, builds every row inside `parent` and starts listening.
  void init(const Builder& builder, QWidget* parent);

  // --- pages
  void show_block_props(engine::MeshNode* block) override;
  void show_entity_props(const QString& entity_id, const QString& name, const QString& parent_name) override;
  void _set_multi_mode(const QStringList& ids) override;
  // The count form: the list is the hub's multi-selection.
  void _set_multi_mode(int count);
  void clear_selection_ui() override;
  QString shown_entity_id() const override { return entity_mode ? current_entity_id : QString(); }
  void refresh_current() override;

  // --- shared operations
  Connector* _resolve_connector();
  GameMain* _game_main();
  QString _parent_name_for(const QString& parent_id);
  // Every component section but `keep`'s, and the Lighting section.
  void _hide_component_sections(const ComponentPage* keep);
  void _hide_component_sections();
  void _set_transform_sections_visible(bool visible);
  void _hide_primary_row();
  void _update_primary_row(const QVariantMap& data);

  void process(double delta) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // --- state
  Builder builder;
  QPointer<Connector> connector;
  engine::Color _current_color{1.0f, 1.0f, 1.0f};
  QString _last_shown_id;
  // The door whose announcements the page follows, whether one named what
  // the page shows since it was last filled, and whether the selection
  // changed since the page last looked.
  QPointer<Edits> _heard;
  QPointer<SelectionState> _heard_selection;
  bool _stale = false;
  bool _selection_moved = false;
  void _listen();
  void _on_edit(const EditChange& change);
  // A drag under way: the shown block's pose fields follow its node.
  void _on_moving(const EditChange& change);
  // The block whose fields the page shows (the first of several); null on
  // another page.
  engine::MeshNode* _shown_block();
  // Shows the hub's selected block when it is not the one shown.
  void _follow_selection();
  // Fills the shown block's rows again, unless the user is typing in one.
  void _refresh_stale();
  bool _multi_active = false;
  QPointer<engine::MeshNode> _multi_ref_block;
  bool entity_mode = false;
  QString current_entity_id;

  // --- controls (null before init)
  QPointer<QScrollArea> scroll;
  QPointer<QWidget> column;
  QPointer<QWidget> object_section;
  QPointer<QLineEdit> name_edit;
  QPointer<QLabel> parent_label;
  QPointer<QPushButton> parent_pick_btn;
  QPointer<QWidget> primary_row;
  QPointer<QLabel> primary_label;
  QPointer<QPushButton> primary_pick_btn;
  QPointer<QPushButton> color_btn;
  QPointer<QDoubleSpinBox> transparency_spin;
  QPointer<QComboBox> material_option;
  QPointer<SnapCheck> anchored_check;
  QPointer<SnapCheck> can_collide_check;
  QPointer<SnapCheck> locked_check;
  QPointer<SnapCheck> single_color_check;
  QPointer<QWidget> single_color_row;
  QPointer<QDoubleSpinBox> pos_spin[3];
  QPointer<QDoubleSpinBox> size_spin[3];
  QPointer<QDoubleSpinBox> rot_spin[3];
  QPointer<QFrame> color_popup;
  QPointer<QColorDialog> color_picker;
  // Every title and row of the block page.
  QList<QPointer<QWidget>> block_page_rows;

  // --- component and lighting pages (properties_components.cpp; built by
  // properties_components_build.cpp)
  void show_component_props(const QString& entity_id, const QVariantMap& data) override;
  void show_lighting_props(double hour) override;
  // Ends a reference pick: writes the field on the shown entity and shows the pick.
  void apply_weld_pick(const QString& field, const QString& picked_id) override;

  // The section of a component kind, one per kind with a page; null for others.
  ComponentPage* component_page(const QString& type);
  ComponentEditor* component_editor(const QString& type, const QString& key);

  // Lighting
  QPointer<QWidget> lighting_section;
  QPointer<QDoubleSpinBox> time_of_day_spin;

  // --- component edits (public for the controller's tests, as above)
  // Writes one key of the page's entity, one undo step.
  void _apply_component_prop(ComponentPage& page, const QString& key, const QVariant& value);
  void _on_component_choice(ComponentPage& page, const QString& key, int index);
  // An AssetID field, on Enter.
  void _on_asset_submitted(ComponentPage& page, const QString& key);
  void _on_direction_changed(ComponentPage& page, const QString& key);
  void _on_variant_written(ComponentPage& page, const QString& key, const QVariant& value);
  void _on_time_of_day_changed(double hour);
  void _open_component_color_popup(ComponentPage& page, const QString& key);
  void _on_component_color_changed(ComponentPage& page, const QString& key, const engine::Color& color);

  // --- edits (the controls' handlers; public so the controller's tests and
  // callers can drive them as the controls do)
  // A field of every selected block, through the edits door; a position,
  // size or rotation also moves the tool's handles.
  void _apply_field(BlockRecord::Field field, const QVariant& value);
  // The door the Studio handed in; none in a panel made without one.
  Edits* _handed_edits() const;
  Edits* _edits();
  void _on_color_changed(const engine::Color& color);
  void _on_transparency_changed(double value);
  void _on_material_selected(int index);
  void _on_anchored_toggled(bool on);
  void _on_check_toggled(BlockRecord::Field field, bool on);
  void _on_sculpture_use_single_color_toggled(bool on);
  static engine::Task<> _rebake_sculpture(QPointer<PropertiesPanel> self, QPointer<GameMain> gm,
                                          QPointer<engine::MeshNode> block);
  void _on_pos_changed(int axis, double shown);
  void _on_size_changed(int axis, double shown);
  void _on_rot_changed(int axis, double degrees);
  void _on_name_submitted(const QString& text);
  void _on_pick_parent();
  void _on_pick_primary();
  void _open_color_popup();
  // Places the popup under (or above) its button within the screen.
  void _show_palette_popup(QWidget* popup, QWidget* btn, const QSize& want_size);

  // --- filling
  void _populate(engine::MeshNode* block);
  // False, with the fields set back to the world, when edits are refused.
  bool _may_edit();
  void _reset_values();
  void _set_enabled(bool enabled);
  bool _transform_in_focus() const;
  void _update_pos_live(engine::MeshNode* block);
  void _update_size_live(engine::MeshNode* block);
  void _update_rot_live(engine::MeshNode* block);
  QList<engine::MeshNode*> _resolve_multi_blocks(const QStringList& ids);

  // --- row builders and styles
  QLabel* _make_section_title(const QString& text);
  QDoubleSpinBox* _make_axis_row(QWidget* parent, const QString& axis, std::function<void(double)> on_changed,
                                 double min = -1000, double max = 1000, double step = 0.5, double arrow_step = 0,
                                 bool show_suffix = true);
  QDoubleSpinBox* _make_prop_spin(QWidget* parent, const QString& caption, double min, double max, double step,
                                  std::function<void(double)> on_changed);
  SnapCheck* _make_check_row(QWidget* parent, const QString& caption);
  void _style_spin(QDoubleSpinBox* spin);
  void _style_option_button(QComboBox* option);
  void _set_button_color(QPushButton* button, const engine::Color& color);

private:
  void _build_ui(QWidget* parent);
  void _make_color_popup();
  // Closes the colour picker session and its undo step, when one was opened.
  void _end_color_session();
  QWidget* _make_row(QWidget* parent, const QString& caption, QWidget* control);
  void _add_block_row(QWidget* row);
  // One undo step around one field interaction: a step of the handed-in
  // edits door, else the undo bracket handed in. `through_door`: the edit
  // writes through the door alone, which tells what it changed.
  void _undoable(const QString& label, const std::function<void()>& edit, bool through_door = true);
  // The colour picker session's step, opened by its first change.
  void _open_color_step();
  void _fill_block_fields(engine::MeshNode* block);
  void _set_spin_silent(QDoubleSpinBox* spin, double value);
  void _set_name_text(const QString& text);
  void _set_length_suffixes();
  // `count` is how many objects the selection holds (the list's length, or
  // the count a caller gave).
  void _enter_multi(const QStringList& ids, int count);
  // --- component sections (properties_components_build.cpp)
  void _build_component_sections();
  QWidget* _make_component_section(const QString& title);
  QWidget* _section_row(QWidget* section, const QString& caption, QWidget* control);
  QDoubleSpinBox* _section_spin(QWidget* section, const QString& caption, double min, double max, double step,
                                std::function<void(double)> on_changed, QPointer<QWidget>* row = nullptr);
  SnapCheck* _section_check(QWidget* section, const QString& caption, std::function<void(bool)> on_toggled,
                            QPointer<QWidget>* row = nullptr);
  QComboBox* _section_option(QWidget* section, const QString& caption, const QStringList& items,
                             std::function<void(int)> on_chosen, QPointer<QWidget>* row = nullptr);
  QLineEdit* _section_line(QWidget* section, const QString& caption, const QString& placeholder);
  QPushButton* _section_swatch(QWidget* section, const QString& caption, std::function<void()> on_click);
  QPushButton* _plain_button(QWidget* parent, const QString& text);
  void _build_component_page(const ComponentKind& kind);
  QFrame* _make_component_palette(ComponentPage& page, const QString& key);
  void _fill_component_editor(ComponentPage& page, ComponentEditor& ed, const QVariantMap& data);
  // Shows the rows that hang on another field's value (only those on
  // `only_key` when given).
  void _update_component_rows(ComponentPage& page, const QVariantMap& data, const QString& only_key = QString());
  void _set_reference_label(QLabel* label, const QString& id);
  void _refresh_variant_editor(ComponentPage& page, ComponentEditor& ed, const QVariantMap& data);
  void _reread_variant(ComponentPage& page, ComponentEditor& ed);

  std::vector<std::unique_ptr<ComponentPage>> _component_pages;

  QVBoxLayout* _column_box = nullptr;
  bool _color_session_open = false;
  bool _color_step_open = false;
  int _caption_w = 92;
};
