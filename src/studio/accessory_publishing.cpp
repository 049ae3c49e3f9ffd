/*
 * Carries a selected model from the editor to the moderation upload: a form is shown, its submit
 * runs a chain of checks, and the model is written to a file whose path goes to the API. The
 * editor is reached through the functions in _world, each tested before it is called, so an unset
 * one ends in a message or a default. The upload answers later by signal, and either answer
 * enables the submit button again that confirm() disabled.
 */
#include "studio/accessory_publishing.h"

#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "studio/online/studio_api.h"
#include "studio/publish_accessory_dialog.h"

#include <QDir>

AccessoryPublishing::AccessoryPublishing(World world, QObject* parent) : QObject(parent), _world(std::move(world)) {}

AccessoryPublishing::~AccessoryPublishing() {
  // The form was given the editor window, not this object, so it is released here; the QPointer is
  // null already if the form went first.
  if (_dialog) _dialog->deleteLater();
}

QString AccessoryPublishing::safe_name(const QString& name) {
  QString out;
  for (QChar c : name) {
    if (out.size() >= SAFE_NAME_MAX) break;
    const ushort u = c.unicode();
    const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    // Plain ranges, because QChar's own letter test would keep accented letters too. "Hat+1" gives
    // "Hat_1", and a name of symbols alone gives underscores, not "accessory".
    out.append(keep ? c : QLatin1Char('_'));
  }
  return out.isEmpty() ? QStringLiteral("accessory") : out;
}

QString AccessoryPublishing::category_key(int index) {
  static const char* keys[] = {"hat", "glasses", "mask", "back"};
  // The bound repeats the length of keys, so a new key needs it raised as well. An index of -1 or
  // 4 gives "hat".
  return (index >= 0 && index < 4) ? QString::fromLatin1(keys[index]) : QStringLiteral("hat");
}

bool AccessoryPublishing::mannequin_checked() const {
  return _world.is_mannequin_visible && _world.is_mannequin_visible();
}

void AccessoryPublishing::toggle_mannequin() {
  if (!_world.toast) return;
  // Empty means that no switch took place; otherwise the value is the state after the switch, so
  // the message tells what is now true.
  const std::optional<bool> shown = _world.toggle_mannequin ? _world.toggle_mannequin() : std::nullopt;
  if (!shown) {
    _world.toast(QStringLiteral("Mannequin is not available in this scene."));
    return;
  }
  _world.toast(*shown ? QStringLiteral("Mannequin on: fit the accessory around the model.")
                     : QStringLiteral("Mannequin hidden."));
}

void AccessoryPublishing::show_dialog() {
  if (!_dialog) {
    QWidget* over = _world.window ? _world.window() : nullptr;
    _dialog = new PublishAccessoryDialog(over);
    connect(_dialog, &PublishAccessoryDialog::submit_requested, this, &AccessoryPublishing::confirm);
    // Connected once, with the form: a second opening must not answer twice.
    if (StudioApi* api = _world.api ? _world.api() : nullptr) {
      connect(api, &StudioApi::cosmetic_submitted, this, &AccessoryPublishing::_on_submitted);
      connect(api, &StudioApi::cosmetic_submit_failed, this, &AccessoryPublishing::_on_failed);
    }
  }
  _dialog->open_fresh(_world.window ? _world.window() : nullptr);
}

void AccessoryPublishing::_fail(const QString& text) {
  if (_dialog) _dialog->set_status(text, true);
}

// Each failed check writes its reason into the form and ends the attempt. The checks start over
// with each submit, and nothing reaches the disk or the network until the last has passed.
void AccessoryPublishing::confirm() {
  if (!_dialog) return;
  if (!_world.ready || !_world.ready()) return _fail(QStringLiteral("The editor world is not ready."));
  if (!_world.is_mannequin_visible || !_world.set_mannequin_visible) {
    // Nothing to fit the model around; asking to submit again would loop.
    return _fail(QStringLiteral("Mannequin is not available in this scene."));
  }
  // A submit with the mannequin hidden only turns it on and stops, so the fit can be looked at;
  // the next submit gets past this point.
  if (!_world.is_mannequin_visible()) {
    _world.set_mannequin_visible(true);
    return _fail(QStringLiteral("Mannequin enabled. Fit the accessory around the model, then submit again."));
  }
  const QString name = _dialog->trimmed_name();
  if (name.size() < 2) return _fail(QStringLiteral("Give the accessory a name of at least 2 characters."));
  const QString selected = _world.selected_id ? _world.selected_id() : QString();
  if (selected.isEmpty()) return _fail(QStringLiteral("Select the model you want to publish first."));
  QString entity;
  // The selection may be an entity or a block: an id that get_entity knows is used as it is, any
  // other is looked up as a block.
  if (_world.get_entity && !_world.get_entity(selected).isEmpty()) entity = selected;
  else if (_world.find_entity_for_block) entity = _world.find_entity_for_block(selected);
  if (entity.isEmpty()) return _fail(QStringLiteral("Select a Model entity (not a single block) to publish."));
  const QString category = category_key(_dialog->category_box()->currentIndex());
  const QVariantMap model = _world.build_accessory_zvmodel ? _world.build_accessory_zvmodel(entity, category) : QVariantMap();
  if (model.isEmpty()) return _fail(QStringLiteral("The selected model has no visible blocks."));
  StudioApi* api = _world.api ? _world.api() : nullptr;
  if (!api || !api->is_logged_in()) return _fail(QStringLiteral("Sign in to Studio first (Account menu)."));

  const QString folder = engine::Paths::user_data_file(QString::fromLatin1(UPLOAD_FOLDER));
  // The clock value keeps files of the same name apart: "Red hat" at 1700 ms becomes
  // Red_hat_1700.zvmodel.
  const QString path =
      QDir(folder).filePath(safe_name(name) + QLatin1Char('_') + QString::number(engine::Clock::msec()) + QStringLiteral(".zvmodel"));
  if (!engine::ensure_dir(folder) || !engine::write_file_atomic(path, engine::Json::write(model, engine::Json::Indent::Tab))) {
    return _fail(QStringLiteral("Could not write the temporary model file."));
  }
  // Set only after the write succeeded, so a failed attempt leaves the path of the one before.
  _last_path = path;
  _dialog->set_status(QStringLiteral("Uploading for moderation..."), false);
  // Disabled before the call, so that an answer given from inside submit_cosmetic() still has the
  // last word on the button.
  _dialog->submit_button()->setEnabled(false);
  api->submit_cosmetic(QStringLiteral("accessory"), name, category, path);
}

void AccessoryPublishing::_on_submitted(const QString& message) {
  if (!_dialog) return;
  _dialog->submit_button()->setEnabled(true);
  _dialog->hide();
  if (_world.toast) _world.toast(message);
  _dialog->status_label()->clear();
}

// The form stays open with the reason shown, and a new submit goes through confirm() from the
// start.
void AccessoryPublishing::_on_failed(const QString& message) {
  if (!_dialog) return;
  _dialog->submit_button()->setEnabled(true);
  _dialog->set_status(message, true);
}
