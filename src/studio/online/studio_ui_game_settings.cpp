// Publish Changes from a card, the Game Settings window, and what an edit's
// or a deletion's answer does in every window.

#include "studio/online/studio_ui.h"

#include "engine/ui/windows.h"
#include "studio/online/cover_picture.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui_style.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using studio_ui_style::make_button;
using studio_ui_style::make_label;

namespace {

// The buttons are created with these captions and put back to them after a busy caption such as
// "Saving…", so every reset shows the same words as the first build.
const QString SAVE = QStringLiteral("Save Changes");
const QString PUBLISH = QStringLiteral("Publish Changes");
const QString SHORT_NAME = QStringLiteral("Enter a game name (at least 3 characters).");
const QString PACK_FAILED = QStringLiteral("Could not pack the current world.");

// A missing key and a null value both come back as an empty string, so callers need just one
// isEmpty() test.
QString text_of(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

}  // namespace

// ---------------------------------------------------------------- Publish Changes

void StudioUI::_ensure_changes_dialog() {
  // Built on first use and kept hidden between uses, so the two buttons are connected a single
  // time.
  if (_changes_dialog) return;
  auto* d = new QDialog(engine::ui::Windows::main_window());
  d->setObjectName(QStringLiteral("PublishChangesDialog"));
  d->setWindowTitle(PUBLISH);
  d->setAttribute(Qt::WA_StyledBackground);
  d->setStyleSheet(studio_ui_style::window_sheet(QStringLiteral("PublishChangesDialog")));
  auto* box = new QVBoxLayout(d);
  _changes_text = make_label(QString(), studio_ui_style::FORM_HEADING, 12);
  _changes_text->setWordWrap(true);
  box->addWidget(_changes_text);
  box->addStretch(1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  QPushButton* cancel = make_button(QStringLiteral("Cancel"));
  QPushButton* confirm = make_button(PUBLISH, true);
  row->addWidget(cancel);
  row->addWidget(confirm);
  box->addLayout(row);
  connect(cancel, &QPushButton::clicked, d, &QDialog::hide);
  connect(confirm, &QPushButton::clicked, this, [this] {
    // Hidden before the upload starts, so a second click cannot send the same world again.
    if (_changes_dialog) _changes_dialog->hide();
    _confirm_publish_changes();
  });
  _changes_dialog = d;
}

void StudioUI::_open_publish_changes(const QVariantMap& game) {
  // _may_publish has already told the user the reason when it returns false, so nothing more is
  // shown here.
  if (!_may_publish()) return;
  _ensure_changes_dialog();
  QString name = text_of(game, "name");
  if (name.isEmpty()) name = QStringLiteral("this game");
  _changes_text->setText(QStringLiteral("Replace the published world of \"") + name +
                         QStringLiteral("\" with the world open in the editor?"));
  // The click on the confirm button carries no game, so the card's data waits here for
  // _confirm_publish_changes. Each opening overwrites it; after Cancel it stays behind without
  // effect, as nothing is sent until the confirm button is pressed.
  _changes_game = game;
  studio_ui_style::show_centred(_changes_dialog, CONFIRM_W, CONFIRM_H);
}

void StudioUI::_confirm_publish_changes() {
  if (_changes_game.isEmpty() || !api) return;
  // The length is tested after trimming, so spaces around a short name do not help it pass: "  ab
  // " counts as 2 characters.
  const QString name = text_of(_changes_game, "name").trimmed();
  if (name.size() < MIN_NAME) {
    _set_games_status(QStringLiteral("The game name is too short."), true);
    return;
  }
  // The world is packed before any upload text appears. An empty path is the sign that packing
  // failed, and then no request is made.
  const QString world = _write_current_world();
  if (world.isEmpty()) {
    _set_games_status(PACK_FAILED, true);
    return;
  }
  _set_games_status(QStringLiteral("Uploading changes to \"") + name + QStringLiteral("\"…"), false);
  // The card's own name and description go back with the request, next to an empty cover path and
  // no screenshots. The packed world is the one new part.
  api->edit_game(text_of(_changes_game, "_id"), name, text_of(_changes_game, "description"), QString(), {}, world);
}

// ---------------------------------------------------------------- Game Settings

void StudioUI::_ensure_edit_window() {
  if (_edit_window) return;
  const studio_ui_style::GameForm f = studio_ui_style::make_game_form(
      engine::ui::Windows::main_window(), QStringLiteral("GameSettingsWindow"), QStringLiteral("Game Settings"),
      QSize(480, 520), QStringLiteral("Game settings"),
      QStringLiteral("Changes apply to the site card. The uploaded world stays the same; use Open "
                     "on the game card to load it back into the editor."),
      120);
  _edit_name = f.name;
  _edit_desc = f.description;
  // The argument true makes both builders store their preview and strip in the settings window's
  // fields. _open_edit writes to that preview without a null test, so this row has to exist before
  // the window counts as built.
  f.box->addWidget(_build_cover_row(true, QStringLiteral("New cover / icon (optional)")));
  f.box->addWidget(_build_screenshot_row(true));
  _edit_publish_btn = make_button(PUBLISH, false, QStringLiteral("Save settings and upload the current editor world"));
  _edit_save_btn = make_button(SAVE, true);
  _edit_status = studio_ui_style::finish_game_form(f, {_edit_publish_btn, _edit_save_btn});
  connect(_edit_save_btn, &QPushButton::clicked, this, &StudioUI::_save_edit);
  connect(_edit_publish_btn, &QPushButton::clicked, this, &StudioUI::_publish_edit);
  // Set last: other methods take a non-null _edit_window as proof that the name, status and button
  // fields are filled.
  _edit_window = f.window;
}

void StudioUI::_open_edit(const QVariantMap& game) {
  _ensure_edit_window();
  // The window is reused for every game, so all that the previous one left in it is overwritten or
  // cleared below.
  _edit_game = game;
  _edit_id = text_of(game, "_id");
  _edit_name->setText(text_of(game, "name"));
  _edit_desc->setPlainText(text_of(game, "description"));
  _edit_status->clear();
  // A successful save hides the window while its buttons may still be locked and show a busy
  // caption. _on_game_saved does not reset them, so it is done on the next opening.
  _edit_save_btn->setEnabled(true);
  _edit_save_btn->setText(SAVE);
  _edit_publish_btn->setEnabled(true);
  _edit_publish_btn->setText(PUBLISH);
  // An empty path means that no new cover was picked. The picture shown below comes from the site
  // or is a placeholder and leaves the path empty, so looking at a game does not send its cover
  // again.
  _edit_cover_path.clear();
  const QString name = text_of(game, "name");
  // The placeholder goes in first, so the preview never shows the previous game's cover while the
  // thumbnail loads or when the game has no image address.
  _edit_cover_preview->set_image(placeholder_picture(name.isEmpty() ? QStringLiteral("?") : name));
  const QString image = absolute_url(text_of(game, "imageUrl"));
  if (!image.isEmpty()) _load_thumbnail(image, _edit_cover_preview);
  // The strip holds new picks alone and starts empty even if the game has screenshots on the site.
  // The list is cleared first because _rebuild_strip draws from it.
  _edit_screenshots.clear();
  _rebuild_strip(true);
  studio_ui_style::show_centred(_edit_window, SETTINGS_W, SETTINGS_H);
}

// Sends the form without a world path, which is what sets it apart from _publish_edit. The answer
// arrives later in _on_game_saved or _on_game_action_failed.
void StudioUI::_save_edit() {
  if (!_edit_window || !api) return;
  const QString name = _edit_name->text().trimmed();
  if (name.size() < MIN_NAME) {
    _set_status(_edit_status, SHORT_NAME, true);
    return;
  }
  // Locked before the request goes out, so a second click cannot send the form twice. A failure or
  // the next _open_edit unlocks it.
  _edit_save_btn->setEnabled(false);
  _edit_save_btn->setText(QStringLiteral("Saving…"));
  _edit_status->setText(QStringLiteral("Saving…"));
  studio_ui_style::set_label_color(_edit_status, PROGRESS_COLOR);
  // The whole description: only the Publish Game window cuts it.
  api->edit_game(_edit_id, name, _edit_desc->toPlainText().trimmed(), _edit_cover_path, _edit_screenshots);
}

void StudioUI::_publish_edit() {
  if (!_edit_window || !api) return;
  // The world open in a guest's editor belongs to the session's owner, so a guest is turned away
  // before anything is packed.
  if (_is_guest()) {
    _set_status(_edit_status, QString::fromLatin1(GUEST_REFUSAL), true);
    return;
  }
  const QString name = _edit_name->text().trimmed();
  if (name.size() < MIN_NAME) {
    _set_status(_edit_status, SHORT_NAME, true);
    return;
  }
  // Packed while the buttons are still enabled: if it fails, the early return leaves a window that
  // can be used again at once.
  const QString world = _write_current_world();
  if (world.isEmpty()) {
    _set_status(_edit_status, PACK_FAILED, true);
    return;
  }
  _edit_save_btn->setEnabled(false);
  _edit_publish_btn->setEnabled(false);
  _edit_publish_btn->setText(QStringLiteral("Uploading…"));
  _edit_status->setText(QStringLiteral("Uploading the world and settings…"));
  studio_ui_style::set_label_color(_edit_status, PROGRESS_COLOR);
  api->edit_game(_edit_id, name, _edit_desc->toPlainText().trimmed(), _edit_cover_path, _edit_screenshots, world);
}

// ---------------------------------------------------------------- answers

void StudioUI::_on_game_saved(const QString& message, const QVariantMap& game) {
  if (_edit_window) _edit_window->hide();
  if (api) {
    const QString id = text_of(game, "_id");
    QString status = text_of(game, "status");
    if (status.isEmpty()) status = QStringLiteral("draft");
    // A game that is no longer a draft must lose its local link, or the next save of that project
    // would send its id as a draft id again. An answer without a status counts as a draft and
    // keeps the link.
    if (!id.isEmpty() && status != QLatin1String("draft")) api->forget_draft_by_id(id);
    // The answer may name a second draft that was merged into this game; its link is dropped
    // whatever the status is.
    const QString merged = text_of(game, "mergedDraftId");
    if (!merged.isEmpty()) api->forget_draft_by_id(merged);
  }
  _set_games_status(message, false);
  refresh();
}

// The message does not say which window asked, so each window that has been built shows it and
// gets its buttons back. A window that was never opened has no widgets yet and is skipped.
void StudioUI::_on_game_action_failed(const QString& message) {
  if (_publish_window) {
    _set_status(_publish_status, message, true);
    _publish_submit->setEnabled(true);
    _publish_submit->setText(QStringLiteral("Submit for moderation"));
  }
  if (_edit_window) {
    _set_status(_edit_status, message, true);
    _edit_save_btn->setEnabled(true);
    _edit_save_btn->setText(SAVE);
    _edit_publish_btn->setEnabled(true);
    _edit_publish_btn->setText(PUBLISH);
  }
  _set_games_status(message, true);
}
