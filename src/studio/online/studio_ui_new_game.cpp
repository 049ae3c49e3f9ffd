// New Game: a blank local project in the projects folder, opened in the editor.

#include "studio/online/studio_ui.h"

#include "editor_model/project_manager.h"
#include "engine/ui/windows.h"
#include "studio/online/studio_ui_style.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using studio_ui_style::make_button;
using studio_ui_style::make_label;

namespace {
const engine::Color HEADING{0.95f, 0.95f, 0.95f};
const engine::Color TEXT{0.72f, 0.74f, 0.72f};
}  // namespace

// Reduces the text to characters that suit a file name: the letters a to z in both cases,
// underscore, space and hyphen. Digits, dots, slashes and other alphabets are dropped, so "a/b"
// becomes "ab".
QString StudioUI::_safe_project_name(const QString& text) {
  QString out;
  for (const QChar c : text.trimmed()) {
    const char16_t u = c.unicode();
    const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (letter || u == '_' || u == ' ' || u == '-') out.append(c);
  }
  // Trimmed a second time because dropped characters can lay bare a space: "7 Days" becomes "
  // Days" and then "Days". If nothing is left, as with "123", the default name is used.
  out = out.trimmed();
  return out.isEmpty() ? QStringLiteral("My Game") : out;
}

void StudioUI::_ensure_new_game_window() {
  if (_new_game_window) return;
  QWidget* w = studio_ui_style::make_window(engine::ui::Windows::main_window(), QStringLiteral("NewGameWindow"),
                                            QStringLiteral("New Game"), QSize(400, 260));
  auto* box = new QVBoxLayout(w);
  box->setContentsMargins(16, 14, 16, 14);
  box->setSpacing(8);
  box->addWidget(make_label(QStringLiteral("Create a new local project"), HEADING, 16));
  QLabel* hint = make_label(QStringLiteral("A blank project is saved to your projects folder and opened in the editor."), TEXT, 12);
  hint->setWordWrap(true);
  box->addWidget(hint);
  box->addWidget(make_label(QStringLiteral("Project name"), TEXT, 12));
  _new_game_name = new QLineEdit();
  _new_game_name->setProperty("is_rename_field", true);
  box->addWidget(_new_game_name);
  box->addStretch(1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  QPushButton* cancel = make_button(QStringLiteral("Cancel"));
  QPushButton* create = make_button(QStringLiteral("Create Game"), true);
  row->addWidget(cancel);
  row->addWidget(create);
  box->addLayout(row);
  connect(cancel, &QPushButton::clicked, w, &QWidget::hide);
  connect(create, &QPushButton::clicked, this, &StudioUI::_create_new_game);
  // Set last, so the guard at the top sees the window only once the name field and both
  // connections exist.
  _new_game_window = w;
}

void StudioUI::_open_new_game() {
  _ensure_new_game_window();
  // The window is reused, so the name typed last time is replaced by the default.
  _new_game_name->setText(QStringLiteral("My Game"));
  studio_ui_style::show_centred(_new_game_window, NEW_GAME_W, NEW_GAME_H);
}

void StudioUI::_create_new_game() {
  const QString name = _safe_project_name(_new_game_name ? _new_game_name->text() : QString());
  ProjectManager* pm = _project_manager();
  // Tested before the question about unsaved work, so the user is not asked about a step that
  // could not be carried out.
  if (!pm) {
    _set_games_status(QStringLiteral("Project manager is not ready."), true);
    return;
  }
  // The new project replaces the open world: unsaved work is asked about first.
  auto create = [self = QPointer<StudioUI>(this), name] {
    // This may run long after the button was clicked, so the object and the project manager are
    // both looked up again. The name was copied when the button was pressed.
    ProjectManager* pm = self ? self->_project_manager() : nullptr;
    if (!pm) return;
    const QString folder = ProjectManager::projects_folder();
    QDir().mkpath(folder);
    QString chosen = name;
    // Finds a free name so that no existing project is overwritten: if "My Game" is taken it tries
    // "My Game 2", then "My Game 3". The folder and the name are joined without a separator, so
    // the folder must already end in one.
    for (int n = 2; QFile::exists(folder + chosen + QStringLiteral(".zvproj")); ++n) {
      chosen = name + QLatin1Char(' ') + QString::number(n);
    }
    if (!pm->create_new_project(chosen, folder)) {
      // The window stays open on failure, so the user can try again with another name.
      self->_set_games_status(QStringLiteral("Could not create the project file."), true);
      return;
    }
    if (self->_new_game_window) self->_new_game_window->hide();
    if (self->window) self->window->hide();
  };
  // The hook decides whether and when the creation runs; without it the project is made at once.
  if (editor.confirm_leave) editor.confirm_leave(QStringLiteral("making a new project"), std::move(create));
  else create();
}
