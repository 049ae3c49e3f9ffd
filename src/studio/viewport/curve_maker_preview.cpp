// The ghost of the next copy and the pivot marker, rebuilt only when what
// they show (the signature) changed or an update is forced.

#include "engine/geometry/primitives.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/curve_maker.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QComboBox>
#include <cmath>

namespace {

// Nine significant digits tell two different 32-bit floats apart, so the smallest change in a
// vector reaches the signature; doubles such as the angle are rounded to the same nine digits.
QString num(double v) { return QString::number(v, 'g', 9); }
QString vec(const engine::vec3& v) { return num(v.x) + QLatin1Char(',') + num(v.y) + QLatin1Char(',') + num(v.z); }
// The basis vectors come before the origin, so a turn or a resize changes the text just as a move
// does.
QString xform(const engine::Transform3D& t) {
  return vec(t.basis[0]) + QLatin1Char(';') + vec(t.basis[1]) + QLatin1Char(';') + vec(t.basis[2]) + QLatin1Char(';') +
         vec(t.origin);
}

}  // namespace

// Made on the first call and then shared by every ghost, so a rebuild creates no new material.
// Culling is off so that the inner faces show through the translucent outer ones.
engine::MaterialPtr CurveMaker::ghost_material() {
  if (!_ghost_material) {
    _ghost_material = engine::StandardMaterial::create();
    _ghost_material->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
    _ghost_material->set_transparency(engine::StandardMaterial::Transparency::Alpha);
    _ghost_material->set_cull_mode(engine::StandardMaterial::CullMode::Disabled);
    _ghost_material->set_albedo_color(engine::Color(0.35f, 0.9f, 1.0f, 0.38f));
  }
  return _ghost_material;
}

// The depth test is off so that the marker stays visible when a block stands between it and the
// camera.
engine::MaterialPtr CurveMaker::pivot_material() {
  if (!_pivot_material) {
    _pivot_material = engine::StandardMaterial::create();
    _pivot_material->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
    _pivot_material->set_no_depth_test(true);
    _pivot_material->set_albedo_color(engine::Color(1.0f, 0.65f, 0.1f));
  }
  return _pivot_material;
}

void CurveMaker::clear_preview() {
  if (preview_root && !preview_root->is_queued_for_deletion()) {
    // Renamed so that a new root made in the same frame takes the name.
    preview_root->set_name(preview_root->name() + QStringLiteral("_freed"));
    // The root is only queued for deletion and still exists for a while, hence the check above
    // against queueing it twice and the dropped pointer below.
    preview_root->queue_free();
  }
  preview_root = nullptr;
  _last_sig.clear();
}

// Resolves the selection into a source, the source into blocks and the blocks into a pivot, angle
// and distance, then rebuilds the ghost if the result looks different. A step that gives nothing
// clears the ghost, so no preview of an earlier selection stays behind. A hidden panel returns
// before touching anything, even when forced.
void CurveMaker::_update_preview(bool force) {
  if (!isVisible() || !_builder) return;
  if (!preview_check->isChecked()) {
    selection_label->setText(QStringLiteral("Preview off"));
    clear_preview();
    return;
  }
  const CurveSource source = _selection_info();
  if (source.empty()) {
    selection_label->setText(QStringLiteral("Select a block or model"));
    status_label->setText(QStringLiteral("Each Build adds one rotated copy."));
    clear_preview();
    return;
  }
  selection_label->setText(QStringLiteral("Selection: ") + source.name +
                           (source.kind == CurveSource::ENTITY ? QStringLiteral(" (whole model)") : QString()));
  const QList<engine::MeshNode*> blocks = _source_blocks(source);
  if (blocks.isEmpty()) {
    clear_preview();
    return;
  }
  _sync_whole_model_check();

  std::optional<curve::CurveSolution> c;
  // While the chain applies to this same selection, its stored pivot and angle are used again
  // instead of being computed from the blocks; only the distance is read anew.
  if (_chain_applies(_selection_key(source))) {
    c = curve::CurveSolution{_chain_pivot, _chain_angle, _front_distance(), false};
  } else {
    c = _compute_curve(blocks);
  }
  if (!c) {
    clear_preview();
    return;
  }
  if (auto_distance_check->isChecked()) {
    const QString text = QString::asprintf("%.2f", c->distance);
    // Equal text is left alone because setText moves the cursor and drops the undo history. The
    // flag is up only during the write, which marks the change as the panel's own and not typed.
    if (distance_field->text() != text) {
      _updating_field = true;
      distance_field->setText(text);
      _updating_field = false;
    }
  }
  // Taken after the distance field is written, because the field's text is part of the signature.
  // Taken earlier, a field going from 2.00 to 2.50 would store the old text, and the next update
  // would rebuild for nothing.
  const QString sig = _signature(source, blocks, *c);
  // The root is tested as well as the text: a rebuild that found no hub leaves a signature but no
  // root, and the next update must then try again.
  if (!force && sig == _last_sig && preview_root) return;
  _rebuild_preview(blocks, *c);
  // Stored only after the rebuild, since that begins with clear_preview, which empties the
  // signature.
  _last_sig = sig;
}

// Joins the inputs and the solved curve into one text, so that comparing two strings decides
// whether to rebuild. A new control that affects the ghost must be added here, or changing it will
// not refresh the preview unless the update is forced.
QString CurveMaker::_signature(const CurveSource& source, const QList<engine::MeshNode*>& blocks,
                               const curve::CurveSolution& c) const {
  QStringList parts{QString::number(int(source.kind)),
                    source.id,
                    source.ids.join(QLatin1Char(',')),
                    num(c.angle),
                    vec(c.pivot),
                    distance_field->text(),
                    auto_distance_check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                    num(c.distance),
                    num(_rise()),
                    _direction_mode == curve::CUSTOM ? QStringLiteral("1") : QStringLiteral("0"),
                    vec(_pivot_override()),
                    QString::number(curve::face_mode(_direction_mode)),
                    flip_check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                    swap_check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                    QString::number(alignment_list->currentIndex()),
                    QString::number(_amount()),
                    QString::number(_axis_index())};
  // Each block adds its id and its world transform, so dragging or resizing a source block
  // refreshes the ghost even when the selection stays the same.
  for (engine::MeshNode* b : blocks) parts << block_lookup::block_id(b) + QLatin1Char(':') + xform(b->global_transform());
  // With the camera in the text, moving the view is enough to cause a rebuild.
  if (engine::Camera3D* cam = _builder ? _builder->camera() : nullptr) parts << xform(cam->global_transform());
  return parts.join(QLatin1Char('|'));
}

// Drops the old root, then makes one ghost for each block and a marker at the pivot, all under a
// new root so that clear_preview can remove them together. Without a hub there is no parent for
// them and the preview stays empty.
void CurveMaker::_rebuild_preview(const QList<engine::MeshNode*>& blocks, const curve::CurveSolution& c) {
  clear_preview();
  Connector* hub = _builder ? _builder->hub() : nullptr;
  if (!hub) return;
  auto* root = new engine::Node3D(QString::fromLatin1(PREVIEW_NODE));
  hub->add_child(root);
  preview_root = root;
  const double rise = _rise();
  for (engine::MeshNode* b : blocks) {
    auto* ghost = new engine::MeshNode(QStringLiteral("Ghost"));
    ghost->set_mesh(b->mesh());
    ghost->set_material_override(ghost_material());
    ghost->set_cast_shadow(false);
    // Parented before it is placed, because the calls below set world positions, which depend on
    // the parent.
    root->add_child(ghost);
    _apply_curve_transform(b, ghost, c.pivot, c.angle);
    // The rise goes straight up the world's Y axis after the turn, so it does not alter the turn
    // itself. A rise within MIN_RISE of zero, up or down, counts as flat.
    if (std::abs(rise) > curve::MIN_RISE) {
      ghost->set_global_position(ghost->global_position() + engine::vec3(0.0f, float(rise), 0.0f));
    }
  }
  auto* marker = new engine::MeshNode(QStringLiteral("Pivot"));
  // The height is twice the radius, which keeps the marker round.
  marker->set_mesh(engine::Primitives::sphere(PIVOT_RADIUS, PIVOT_RADIUS * 2.0f, 16, 8));
  marker->set_material_override(pivot_material());
  marker->set_cast_shadow(false);
  root->add_child(marker);
  marker->set_global_position(c.pivot);
}

// Reads the source's world transform and writes the turned result to the target only, so the
// source block stays where it is.
void CurveMaker::_apply_curve_transform(engine::MeshNode* source, engine::Node3D* target, const engine::vec3& pivot,
                                        double angle) const {
  if (!source || !target) return;
  target->set_global_transform(curve::turned(source->global_transform(), pivot, _axis(), angle));
}
