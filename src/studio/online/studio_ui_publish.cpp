// The Publish Game window: the live world packed into one project file and
// sent for moderation with a cover and screenshots.

#include "studio/online/studio_ui.h"

#include "editor_model/project_manager.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/ui/windows.h"
#include "studio/online/cover_picture.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui_style.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using studio_ui_style::make_button;
using studio_ui_style::make_label;

namespace {
const QString SUBMIT = QStringLiteral("Submit for moderation");
}  // namespace

// Gives a path in the upload folder under the user's data. It does not create the folder, so
// callers do that before writing. The names passed in are fixed, so each new cover or world
// replaces the one before.
QString StudioUI::upload_path(const QString& file_name) {
  return engine::Paths::user_data_file(QString::fromLatin1(UPLOAD_FOLDER) + QLatin1Char('/') + file_name);
}

void StudioUI::_refuse_signed_out(const QString& text) {
  _set_games_status(text, true);
  _start_sign_in();
}

void StudioUI::_ensure_publish_window() {
  if (_publish_window) return;
  const studio_ui_style::GameForm f = studio_ui_style::make_game_form(
      engine::ui::Windows::main_window(), QStringLiteral("PublishGameWindow"), QStringLiteral("Publish Game"),
      QSize(520, 560), QStringLiteral("Publish the current world"),
      QStringLiteral("The editor packs the open world as .zvproj and sends it for moderation. "
                     "Blocks, models, scripts and lighting are included."),
      100);
  _publish_name = f.name;
  _publish_desc = f.description;
  _publish_desc->setPlaceholderText(QStringLiteral("What is the game about? How do players play it?"));
  // The argument false makes both builders fill the publish window's fields, which _open_publish
  // uses without a null test.
  f.box->addWidget(_build_cover_row(false, QStringLiteral("Cover / icon on the site")));
  f.box->addWidget(_build_screenshot_row(false));
  _publish_submit = make_button(SUBMIT, true);
  _publish_status = studio_ui_style::finish_game_form(f, {_publish_submit});
  connect(_publish_submit, &QPushButton::clicked, this, &StudioUI::_submit_publish);
  // Set last: a non-null window tells the other methods that the form's fields are filled.
  _publish_window = f.window;
}

// A guest, a signed-out user or an account without the right is told why, and nothing opens.
bool StudioUI::_may_publish() {
  // Guests are tested first, so they are told why they may not publish and are not sent to sign
  // in.
  if (_is_guest()) {
    _set_games_status(QString::fromLatin1(GUEST_REFUSAL), true);
    return false;
  }
  // A missing api counts as signed out, which also protects the can_publish call below.
  if (!api || !api->is_logged_in()) {
    _refuse_signed_out(QStringLiteral("Sign in before publishing."));
    return false;
  }
  if (!api->can_publish()) {
    _set_games_status(QStringLiteral("This account is not allowed to publish games."), true);
    return false;
  }
  return true;
}

void StudioUI::_open_publish() {
  if (!_may_publish()) return;
  _ensure_publish_window();
  QString name;
  if (ProjectManager* pm = _project_manager()) {
    // Each missing level gives an empty value, so a project without a "meta" block or a name ends
    // in an empty string and gets the default name.
    name = pm->current_project_data.value(QStringLiteral("meta")).toMap().value(QStringLiteral("name")).toString();
  }
  _publish_name->setText(name.isEmpty() ? QStringLiteral("My Game") : name);
  _publish_desc->clear();
  _publish_status->clear();
  // A successful submission hides the window with this button still locked and reading
  // "Uploading…", so it is reset on opening.
  _publish_submit->setEnabled(true);
  _publish_submit->setText(SUBMIT);
  // Cleared before the capture starts, since the capture fills in both the path and the preview.
  // If it yields no picture, the form opens without a cover.
  _publish_cover_path.clear();
  _publish_cover_preview->set_image(QImage());
  _publish_screenshots.clear();
  _rebuild_strip(false);
  // The cover is taken of the 3D view with the Studio window out of the way.
  if (window) window->hide();
  QPointer<StudioUI> self = this;
  // The delay gives the hidden window time to leave the screen before the picture is taken. The
  // form itself opens last, from the capture's callback, and each late step checks that this
  // object still exists.
  QTimer::singleShot(COVER_DELAY_MS, this, [self] {
    if (self) self->_capture_cover([self] {
      if (self) self->_finish_open_publish();
    });
  });
}

void StudioUI::_finish_open_publish() {
  // Undoes the hiding done in _open_publish, then opens the form after it so that the form is the
  // window shown last.
  if (window) {
    window->show();
    window->raise();
    window->activateWindow();
  }
  studio_ui_style::show_centred(_publish_window, PUBLISH_W, PUBLISH_H);
}

// Returns the path of the packed world, or an empty string if there is no collect hook, the
// project data is empty or the write fails. Callers must treat an empty string as failure and send
// nothing.
QString StudioUI::_write_current_world() {
  if (!editor.collect_project_data) return QString();
  const QVariantMap doc = editor.collect_project_data();
  if (doc.isEmpty()) return QString();
  // The same file is used for every upload, so each call replaces the world packed before it.
  const QString path = upload_path(QStringLiteral("world.zvproj"));
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Through a temporary file: a short write never leaves a cut-off world to upload.
  engine::Json::WriteOptions options;
  options.indent = engine::Json::Indent::Tab;
  options.key_order = {QStringLiteral("meta"),     QStringLiteral("sky"),      QStringLiteral("lighting"),
                       QStringLiteral("blocks"),   QStringLiteral("entities"), QStringLiteral("scripts")};
  if (!engine::write_file_atomic(path, engine::Json::write(doc, options))) return QString();
  return path;
}

void StudioUI::_submit_publish() {
  if (!_publish_window) return;
  const QString name = _publish_name->text().trimmed();
  // Trimmed before the cut, so blank space at the start does not use up the permitted length. Text
  // beyond the limit is dropped without a message.
  const QString description = _publish_desc->toPlainText().trimmed().left(MAX_DESCRIPTION);
  if (name.size() < MIN_NAME) {
    _set_status(_publish_status, QStringLiteral("Enter a game name (at least 3 characters)."), true);
    return;
  }
  // Tested again although _may_publish let the window open: the user's session can change while
  // the form is being filled in.
  if (!api || !api->can_publish()) {
    _set_status(_publish_status, QStringLiteral("This account is not allowed to publish games."), true);
    return;
  }
  const QString world = _write_current_world();
  if (world.isEmpty()) {
    _set_status(_publish_status, QStringLiteral("Could not pack the current world."), true);
    return;
  }
  // Locked only once the world is packed, so the early returns above leave the form usable.
  // _on_game_action_failed unlocks it after a refused upload.
  _publish_submit->setEnabled(false);
  _publish_submit->setText(QStringLiteral("Uploading…"));
  _publish_status->setText(QStringLiteral("Uploading the world and cover…"));
  studio_ui_style::set_label_color(_publish_status, PROGRESS_COLOR);
  api->submit_game(name, description, world, _publish_cover_path, _publish_screenshots);
}

void StudioUI::_on_game_submitted(const QString& message) {
  if (_publish_window) _publish_window->hide();
  _set_games_status(message, false);
  refresh();
}
