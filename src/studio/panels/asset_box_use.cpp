// Putting an asset to use: a model downloaded and inserted as one undo step,
// a sound or an image attached to the selection as a component's asset.

#include "studio/panels/asset_box.h"

#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/platform/http_request.h"
#include "engine/scene/camera3d.h"
#include "studio/edit/edit_step.h"
#include "studio/edit/edits.h"
#include "world/component_kinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <optional>

namespace {

// Carries out the use of a model, sound or image. A model goes from _insert_model through a
// download to _on_model_downloaded and then _import_model, which hands it to the shell and closes
// the undo step in the done callback. _downloading_id and _importing_model let one model through
// at a time, so each path that ends a stage must clear its flag. A sound or image takes the
// shorter way through _attach, which finds or creates the component and writes its asset field at
// once. Missing shell calls are checked before the world is changed.
double ms_since(qint64 start_usec) { return (engine::Clock::usec() - start_usec) / 1000.0; }

}  // namespace

// ---------------------------------------------------------------- models

void AssetBox::_insert_model(const AssetRecord& record) {
  // Permission is asked before anything is fetched. The shell explains a refusal itself, so no
  // status is set here.
  if (_shell.may_edit && !_shell.may_edit()) return;
  if (_downloading_id != 0) {
    _set_status(QStringLiteral("Another model is still downloading..."));
    return;
  }
  if (_importing_model) {
    _set_status(QStringLiteral("Another model is still being inserted..."));
    return;
  }
  // The cache name is made of the number and a known extension only, never
  // of other text from the reply.
  const QString file_name = AssetCatalog::model_cache_name(record.asset_id, record.url);
  if (file_name.isEmpty() || record.url.isEmpty()) {
    _set_status(QStringLiteral("This asset has no downloadable file."));
    return;
  }
  const QString dir = cache_dir();
  engine::ensure_dir(dir);
  const QString target = QDir(dir).filePath(file_name);
  // The body lands beside the cached copy and replaces it only once whole:
  // a broken download leaves the earlier copy in place.
  const QString part = target + QStringLiteral(".part");
  // Marks the download as running before it starts, so a further click meets the check above.
  _downloading_id = record.asset_id;
  _set_status(QStringLiteral("Downloading ") + (record.name.isEmpty() ? QStringLiteral("model") : record.name) +
              QStringLiteral("..."));
  if (_model_request) _model_request->deleteLater();
  auto* request = new engine::HttpRequest(this);
  _model_request = request;
  request->set_timeout(MODEL_TIMEOUT);
  request->set_download_file(part);
  // The handler holds copies of the record and paths, since the row that was clicked may be gone
  // by then. With the panel as context it is not called once the panel is destroyed.
  connect(request, &engine::HttpRequest::finished, this, [this, request, record, target, part] {
    request->deleteLater();
    _on_model_downloaded(record, target, part);
  });
  if (!request->get(AssetCatalog::model_url(base_url(), record.url))) {
    // A refused start must clear the mark, or later models would be turned away as still
    // downloading.
    _downloading_id = 0;
    _set_status(QStringLiteral("Could not start download (%1).").arg(int(request->start_error())));
    request->deleteLater();
  }
}

void AssetBox::_on_model_downloaded(const AssetRecord& record, const QString& target, const QString& part) {
  // Cleared before the checks so that each early return below leaves the panel ready for another
  // download.
  _downloading_id = 0;
  // The request has been marked for deletion but lives until the event loop runs, so its response
  // can still be read; it is copied here.
  const engine::HttpRequest::Response r = _model_request ? _model_request->response() : engine::HttpRequest::Response();
  if (r.result != engine::HttpRequest::Result::Ok) {
    QFile::remove(part);
    _set_status(QStringLiteral("Download failed (network %1).").arg(int(r.result)));
    return;
  }
  if (r.status != 200 && r.status != 206) {
    QFile::remove(part);
    _set_status(QStringLiteral("Download failed (HTTP %1).").arg(r.status));
    return;
  }
  if (!QFileInfo::exists(part)) {
    _set_status(QStringLiteral("Downloaded file is missing."));
    return;
  }
  // QFile::rename does not overwrite an existing file, so the earlier copy has to go first. This
  // happens only after the checks on the new one.
  QFile::remove(target);
  if (!QFile::rename(part, target)) {
    QFile::remove(part);
    _set_status(QStringLiteral("Downloaded file is missing."));
    return;
  }
  _import_model(target, record.name.isEmpty() ? QStringLiteral("Model") : record.name);
}

// Starts from the world origin, prefers a point ahead of the camera, and lets the hub's spawn
// position override both when the model has a placement.
engine::vec3 AssetBox::_placement_point(const QString& path, const QVariantMap& data) {
  engine::vec3 point(0.0f);
  if (engine::Camera3D* camera = _shell.camera ? _shell.camera() : nullptr) {
    const engine::Transform3D t = camera->global_transform();
    // The camera looks along its negative Z axis; normalizing removes any scale. From (0, 2, 10)
    // with that axis at (0, 0, 1), forward is (0, 0, -1) and 8 units ahead is (0, 2, 2).
    const engine::vec3 forward = -glm::normalize(t.basis[2]);
    point = t.origin + forward * float(MODEL_AHEAD);
  }
  const bool hub = _shell.has_hub && _shell.has_hub();
  if (hub && _shell.model_spawn_position && _shell.get_model_placement_info) {
    if (const std::optional<double> bottom = _shell.get_model_placement_info(path, data)) {
      point = _shell.model_spawn_position(*bottom);
    }
  }
  return point;
}

void AssetBox::_import_model(const QString& path, const QString& name) {
  // Asked again because the answer may have changed while the download ran.
  if (_shell.may_edit && !_shell.may_edit()) return;
  if (_importing_model) {
    _set_status(QStringLiteral("Another model is still being inserted..."));
    return;
  }
  if (!_shell.has_world_model || !_shell.has_world_model() || !_shell.read_model_data || !_shell.import_model_data) {
    _set_status(QStringLiteral("Editor is not ready to import models."));
    return;
  }
  const QVariantMap data = _shell.read_model_data(path);
  if (data.isEmpty()) {
    _set_status(QStringLiteral("Could not read .zvmodel (invalid JSON or empty model)."));
    return;
  }
  const engine::vec3 point = _placement_point(path, data);
  const qint64 start = engine::Clock::usec();
  // Opened after the last early return, so a failed check cannot leave an undo step open. From
  // here on the done callback has to close it.
  if (_shell.push_undo) _shell.push_undo(QStringLiteral("import ") + name);
  engine::print(QStringLiteral("[PERF] AssetBox: push_undo_ms=%1").arg(ms_since(start), 0, 'f', 2));
  // Set before the import is handed over, because done clears it: set afterwards, it would stay
  // true if done ran within the call.
  _importing_model = true;
  const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
  _set_status(QStringLiteral("Inserting ") + quoted + QStringLiteral("..."));
  // Becomes null when the panel is destroyed, which the callbacks test before touching it.
  QPointer<AssetBox> self(this);
  auto progress = [self, quoted](int done, int total) {
    if (!self) return;
    QString text = QStringLiteral("Inserting ") + quoted + QStringLiteral("...");
    // The count appears once a block is in: 3 of 12 reads " 3 / 12 blocks".
    if (done > 0) text += QStringLiteral(" %1 / %2 blocks").arg(done).arg(total);
    self->_set_status(text);
  };
  // The shell's calls are copied: the import may end after the panel is gone,
  // and its undo step must still close.
  Shell shell = _shell;
  // Runs for success and failure alike. The undo step is closed before the id is looked at, so an
  // empty id still ends it; the world refresh needs a new root and is skipped then.
  auto done = [self, shell, quoted, start](const QString& new_id) {
    if (self) self->_importing_model = false;
    const qint64 finish_start = engine::Clock::usec();
    if (shell.finish_undo) shell.finish_undo();
    engine::print(QStringLiteral("[PERF] AssetBox: finish_undo_ms=%1").arg(ms_since(finish_start), 0, 'f', 2));
    if (new_id.isEmpty()) {
      if (self) self->_set_status(QStringLiteral("Could not read .zvmodel (invalid JSON or empty model)."));
      return;
    }
    if (self) self->_set_status(QStringLiteral("Inserted ") + quoted + QLatin1Char('.'));
    const qint64 refresh_start = engine::Clock::usec();
    if (shell.refresh_after_world_change) shell.refresh_after_world_change(new_id, true);
    engine::print(QStringLiteral("[PERF] AssetBox: after_world_change_ms=%1 total_ms=%2")
                      .arg(ms_since(refresh_start), 0, 'f', 2)
                      .arg(ms_since(start), 0, 'f', 2));
  };
  _shell.import_model_data(data, point, QString(), progress, done);
}

// ---------------------------------------------------------------- sounds and decals

void AssetBox::_attach(const AssetRecord& record, const QString& type) {
  if (_shell.may_edit && !_shell.may_edit()) return;
  const bool sound = type == QLatin1String("Sound");
  const auto& update = sound ? _shell.update_sound_property : _shell.update_decal_property;
  Edits* door = _shell.edits ? _shell.edits() : nullptr;
  const ComponentKind* kind = component_kinds::find(type);
  const ComponentField* asset_field = kind ? kind->field(QStringLiteral("AssetId")) : nullptr;
  // With the edits door the write needs a known AssetId field; without it, the shell's update call
  // for this type. The write further down relies on this and tests neither again.
  const bool can_write = door ? asset_field != nullptr : bool(update);
  if (!_shell.has_world_model || !_shell.has_world_model() || !_shell.add_entity || !_shell.get_entities ||
      !can_write) {
    _set_status(QStringLiteral("Editor is not ready to add components."));
    return;
  }
  if (record.ref.trimmed().isEmpty()) {
    _set_status(QStringLiteral("This asset has no library reference."));
    return;
  }
  QString target = _shell.selected_target_for_light ? _shell.selected_target_for_light() : QString();
  // The hub's selection is a second choice, used when the first call is absent or names nothing.
  if (target.isEmpty() && _shell.hub_selected_id) target = _shell.hub_selected_id();
  const QString target_type =
      (!target.isEmpty() && _shell.get_entity) ? _shell.get_entity(target).value(QStringLiteral("Type")).toString() : QString();
  // A type found among the component kinds means the selection is itself a component, such as a
  // Sound, which is not accepted as a parent.
  if (target.isEmpty() || component_kinds::find(target_type)) {
    _set_status(QStringLiteral("Select a block or model first, then click the ") +
                (sound ? QStringLiteral("sound") : QStringLiteral("decal")) + QLatin1Char('.'));
    return;
  }
  QString component;
  for (const QVariant& v : _shell.get_entities()) {
    const QVariantMap e = v.toMap();
    // An existing component of this type on the target is reused. A block that already has a Sound
    // gets a new asset in it, not a second Sound; with several, the first in the list is taken.
    if (e.value(QStringLiteral("Type")).toString() == type && e.value(QStringLiteral("ParentId")).toString() == target) {
      component = e.value(QStringLiteral("Id")).toString();
      break;
    }
  }
  const QString name = record.name.isEmpty() ? type : record.name;
  const QString label = QStringLiteral("attach ") + type.toLower() + QLatin1Char(' ') + name;
  bool made = true;
  bool applied = false;
  {
    // Filled only when there is a door. The enclosing braces destroy it before the status and the
    // refresh below.
    std::optional<EditStep> step;
    if (door) {
      step.emplace(*door, label);
      // Both writes tell themselves; a refused one is not announced.
      step->tells_all();
    } else if (_shell.push_undo) {
      _shell.push_undo(label);
    }
    if (component.isEmpty()) {
      component = _shell.add_entity(type, QString(), target).value(QStringLiteral("Id")).toString();
      made = !component.isEmpty();
      // An entity added through the shell has to be reported to the step by hand; the field write
      // below reports itself.
      if (made && step) {
        EditChange added;
        added.added = {component};
        added.parts = EditChange::Entities;
        step->told(added);
      }
    }
    if (made) {
      applied = door ? door->set_component_field(component, *asset_field, record.ref)
                     : update(component, QStringLiteral("AssetId"), record.ref);
    }
    // Reached even when the component could not be created, so the bracket opened by push_undo is
    // closed.
    if (!door && _shell.finish_undo) _shell.finish_undo();
  }
  if (!made) {
    _set_status(QStringLiteral("Could not create the ") + type + QStringLiteral(" component."));
    return;
  }
  if (!applied) {
    _set_status(QStringLiteral("Could not apply the asset."));
    return;
  }
  _set_status(QStringLiteral("Applied \"") + name + QStringLiteral("\" to the selected object."));
  // Names the block or model that was selected, not the component under it.
  if (_shell.refresh_after_world_change) _shell.refresh_after_world_change(target, true);
}
