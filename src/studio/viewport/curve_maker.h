#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/curve_geometry.h"
#include "studio/viewport/curve_maker_host.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class CurveAngleDial;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

// The panel's reading of the selection: a model or folder taken whole, or a
// list of blocks.
struct CurveSource {
  enum Kind { NONE, ENTITY, BLOCKS };
  Kind kind = NONE;
  QString id;       // ENTITY
  QStringList ids;  // BLOCKS, in the order found
  QString name;
  bool empty() const { return kind == NONE; }
};

// The curve maker: a column of controls over the right edge of the 3D view
// that builds rotated copies of the selected block, blocks or model about a
// pivot, one step per copy or a full circle, in one undo step per press. It
// shows a ghost of the next copy and remembers the pivot and step of a series
// (the chain), so that repeated builds walk around one circle.
//
// curve_maker.cpp builds the controls and reacts to them;
// curve_maker_selection.cpp resolves the source; curve_maker_preview.cpp
// draws the ghosts; curve_maker_build.cpp makes the copies.
class CurveMaker : public QFrame {
  Q_OBJECT
public:
  static constexpr bool GAPFILL_ENABLED = false;
  static constexpr int PANEL_WIDTH = 318;
  static constexpr int PANEL_MARGIN = 12;
  static constexpr double REFRESH_INTERVAL = 0.15;
  static constexpr const char* PREVIEW_NODE = "CurveMakerPreview";
  static constexpr const char* UNDO_LABEL = "curve build";
  static constexpr float PIVOT_RADIUS = 0.09f;
  static constexpr const char* STATUS_START = "Build adds rotated copies; Build all fills a full circle.";

  explicit CurveMaker(QWidget* parent = nullptr);
  ~CurveMaker() override;

  // The Studio controller; set before the panel is shown.
  void set_builder(std::unique_ptr<CurveMakerHost> host);
  CurveMakerHost* builder() const { return _builder.get(); }

  void open_panel();
  void close_panel();
  void clear_preview();
  void _update_preview(bool force);
  void _on_gap_fill() {}
  // Frame time for the timed refresh (the ticker node calls it).
  void _process(double delta);
  // A node that hands its frame time to the panel; the maker puts it in the tree.
  engine::Node* make_ticker();

  // --- selection (curve_maker_selection.cpp)
  CurveSource _selection_info();
  QList<engine::MeshNode*> _source_blocks(const CurveSource& source);
  engine::MeshNode* _representative_block(const QList<engine::MeshNode*>& blocks);
  bool _is_curvable(const QString& entity_id);
  QString _selection_key(const CurveSource& source) const;

  // --- geometry and building (curve_maker_build.cpp)
  curve::CurveSettings _settings() const;
  std::optional<curve::CurveSolution> _compute_curve(const QList<engine::MeshNode*>& blocks);
  void _apply_curve_transform(engine::MeshNode* source, engine::Node3D* target, const engine::vec3& pivot,
                              double angle) const;
  int _build_all_steps() const;
  void _on_build();
  void _on_build_all();
  void _build_one();
  void _build_many(int count);

  // --- settings as read from the controls
  double _angle_deg() const;
  double _front_distance() const;
  double _rise() const;
  engine::vec3 _pivot_override() const;
  int _amount() const;
  int _axis_index() const;
  engine::vec3 _axis() const { return curve::axis_vector(_axis_index()); }

  void _reset_chain();
  bool _chain_applies(const QString& key) const { return _chain_active && _chain_focus_id == key; }

  // --- state
  int _direction_mode = curve::FRONT;
  bool _updating_field = false;
  bool _chain_active = false;
  engine::vec3 _chain_pivot{0.0f};
  double _chain_angle = 0.0;
  QString _chain_focus_id;
  QString _last_sig;
  double _refresh_accum = 0.0;
  QPointer<engine::Node3D> preview_root;

  // --- controls
  QLabel* title_label = nullptr;
  QPushButton* close_button = nullptr;
  QLabel* selection_label = nullptr;
  QList<QPushButton*> section_heads;
  QList<QPushButton*> direction_buttons;
  QComboBox* axis_list = nullptr;
  CurveAngleDial* dial = nullptr;
  QLabel* dial_label = nullptr;
  QLineEdit* angle_field = nullptr;
  QCheckBox* flip_check = nullptr;
  QCheckBox* swap_check = nullptr;
  QCheckBox* preview_check = nullptr;
  QCheckBox* whole_model_check = nullptr;
  QComboBox* alignment_list = nullptr;
  QSpinBox* amount_spin = nullptr;
  QCheckBox* auto_distance_check = nullptr;
  QLineEdit* distance_field = nullptr;
  QLineEdit* rise_field = nullptr;
  QWidget* custom_box = nullptr;
  QLineEdit* custom_x = nullptr;
  QLineEdit* custom_y = nullptr;
  QLineEdit* custom_z = nullptr;
  QPushButton* build_all_button = nullptr;
  QPushButton* build_button = nullptr;
  QLabel* status_label = nullptr;

  // The ghost and pivot materials, made on first use.
  engine::MaterialPtr ghost_material();
  engine::MaterialPtr pivot_material();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void _build_controls();
  void _apply_style();
  void _dock();
  void _set_direction(int mode);
  void _on_dial_changed(double value);
  void _on_angle_edited();
  void _show_angle(double degrees);
  void _relabel_build_all();
  void _sync_whole_model_check();
  QString _signature(const CurveSource& source, const QList<engine::MeshNode*>& blocks,
                     const curve::CurveSolution& c) const;
  void _rebuild_preview(const QList<engine::MeshNode*>& blocks, const curve::CurveSolution& c);
  void _drop_field_focus();
  // Copies of the source once; the new entity ("" for blocks) and new block ids.
  bool _copy_source(const CurveSource& source, QString& new_entity, QStringList& new_blocks);
  void _turn_and_raise(const QStringList& ids, const engine::vec3& pivot, double angle, double rise);
  void _select_copies(const QString& new_entity, const QStringList& new_blocks);

  std::unique_ptr<CurveMakerHost> _builder;
  std::shared_ptr<engine::StandardMaterial> _ghost_material;
  std::shared_ptr<engine::StandardMaterial> _pivot_material;
  QPointer<QWidget> _docked_in;
  QPointer<QScrollArea> _scroll;
};
