/*
 * Turns menu ids into calls on the project store or on the owner's functions, and runs the file
 * dialogs behind Open and Save As. Commands that give up the open project pass through _leave(),
 * which may run the rest later or not at all, so the continuations that use project_manager test
 * it again. The dialogs answer by signal, and the handlers of those signals do the loading and
 * saving. Whoever waits for a Save As is held in _save_as_done and taken out before being called,
 * so the same waiter is not answered twice.
 */
#include "studio/actions.h"

#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/ui/windows.h"
#include "shell/crash_guard.h"

#include <QDir>
#include <utility>

using engine::print;

Actions::Actions(QObject* parent) : QObject(parent) {
  // make_dialog and now may be replaced, but not emptied: _make() and _on_new_project() call them
  // without a test, and an empty std::function throws.
  make_dialog = [](QWidget* window, QObject* owner) -> ProjectFileDialog* {
    return new SystemFileDialog(window, owner);
  };
  now = [] { return QDateTime::currentDateTime(); };
}

void Actions::init(QObject* ui_node, ProjectManager* manager, QObject* owner_node, Owner owner) {
  ui = ui_node;
  project_manager = manager;
  main_node = owner_node;
  // Without an owner node nothing of it is offered.
  _owner = owner_node ? std::move(owner) : Owner{};
}

QString Actions::new_project_name(const QDateTime& when) {
  QString stamp = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  // Windows allows no colon in file names, so 14:07:09 becomes 14-07-09. The name is exact to the
  // second: two projects made within one second get the same name, and the store refuses the later
  // one.
  stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('_'));
  return QStringLiteral("Project_") + stamp;
}

bool Actions::_need_project_manager() {
  // The pointer is guarded, so this also catches a store destroyed since init().
  if (project_manager) return true;
  print(QStringLiteral("ProjectManager not initialized"));
  return false;
}

// ---------------------------------------------------------------- menus

void Actions::on_file_menu_pressed(int id) {
  // Ids 2 and 5 have no command and end in the default branch.
  switch (id) {
    case 0: _on_new_project(); break;
    case 1: _on_open_project(); break;
    case 3: _on_save_project(); break;
    case 4: _on_save_project_as(); break;
    case 6: _on_exit(); break;
    default: break;
  }
}

void Actions::on_edit_menu_pressed(int id) {
  // An id whose function is unset fails its test and matches none of the others, so nothing
  // happens.
  if (id == 0 && _owner.undo_last) _owner.undo_last();
  else if (id == 1 && _owner.redo_last) _owner.redo_last();
  else if (id == 10 && _owner.open_settings) _owner.open_settings();
}

void Actions::on_test_menu_pressed(int id) {
  if (id == 0) {
    print(QStringLiteral("--- Play Game ---"));
    if (_owner.play_game) _owner.play_game();
  } else if (id == 1) {
    print(QStringLiteral("--- Output ---"));
    if (_owner.open_console) _owner.open_console();
  }
}

void Actions::on_move_pressed() { print(QStringLiteral("--- Move pressed ---")); }

// ---------------------------------------------------------------- File

void Actions::_leave(const QString& what, std::function<void()> go) {
  // With confirm_leave set, go() may run long after this returns, so what is passed in must own
  // its data. Without it, go() runs before this returns.
  if (_owner.confirm_leave) _owner.confirm_leave(what, std::move(go));
  else go();
}

void Actions::_on_new_project() {
  // Tested ahead of _leave(), so that nobody is asked about changes for a command that cannot run.
  if (!_need_project_manager()) return;
  _leave(QStringLiteral("making a new project"), [this] {
    if (!project_manager) return;
    // The time is read after the question was answered, so the name tells when the project was
    // made, not when the menu was used.
    const QString name = new_project_name(now());
    // The store refuses an existing file and says why.
    if (project_manager->create_new_project(name)) print(QStringLiteral("New project created: ") + name);
  });
}

void Actions::_on_save_project() {
  if (!_need_project_manager()) return;
  // The owner's own save replaces the whole command. Without it, a project that has no path yet
  // goes to Save As.
  if (_owner.save_project_from_menu) {
    _owner.save_project_from_menu();
    return;
  }
  if (!project_manager->get_project_path().isEmpty()) project_manager->save_project();
  else _on_save_project_as();
}

void Actions::_on_exit() {
  print(QStringLiteral("--- Exiting... ---"));
  _leave(QStringLiteral("leaving"), [this] {
    // Has to come before quit(), which may not return here.
    CrashGuard::expect_exit(QStringLiteral("File > Exit"));
    if (main_node && _owner.quit) _owner.quit();
  });
}

ProjectFileDialog* Actions::_make(ProjectFileDialog::Mode mode, const QString& title,
                                  const QList<ProjectFileDialog::Filter>& filters) {
  QWidget* window = _owner.window ? _owner.window() : engine::ui::Windows::main_window();
  ProjectFileDialog* d = make_dialog(window, main_node ? main_node.data() : this);
  // The caller connects the signals and calls popup() only after these fields are set.
  d->mode = mode;
  d->title = title;
  d->filters = filters;
  d->start_folder = ProjectManager::projects_folder();
  // The folder the store makes new projects in; the dialog opens there.
  QDir().mkpath(d->start_folder);
  return d;
}

void Actions::_on_open_project() {
  if (!_need_project_manager()) return;
  if (file_dialog) file_dialog->deleteLater();
  ProjectFileDialog* d = _make(ProjectFileDialog::Mode::OpenFile, QStringLiteral("Open Project"),
                               {{QStringLiteral("*.zvproj,*.json"), QStringLiteral("Zolvar Projects (*.zvproj, *.json)")},
                                {QStringLiteral("*.*"), QStringLiteral("All Files")}});
  connect(d, &ProjectFileDialog::file_selected, this, &Actions::_on_open_file_selected);
  connect(d, &ProjectFileDialog::canceled, this, [] { print(QStringLiteral("File selection canceled")); });
  file_dialog = d;
  d->popup();
}

// Without a store, done hears false at once. Otherwise it waits in _save_as_done until a file is
// chosen, the dialog is cancelled or another Save As takes its place.
void Actions::_on_save_project_as(std::function<void(bool)> done) {
  if (!_need_project_manager()) {
    if (done) done(false);
    return;
  }
  // A dialog replaced by a new one answers no more: its waiter hears "not saved".
  if (_save_as_done) std::exchange(_save_as_done, {})(false);
  // Stored only after the earlier waiter was answered; the other way round, the new one would be
  // told "not saved" at once.
  _save_as_done = std::move(done);
  if (save_dialog) save_dialog->deleteLater();
  ProjectFileDialog* d = _make(ProjectFileDialog::Mode::SaveFile, QStringLiteral("Save Project As"),
                               {{QStringLiteral("*.zvproj"), QStringLiteral("Zolvar Project (*.zvproj)")},
                                {QStringLiteral("*.json"), QStringLiteral("Legacy JSON Project (*.json)")},
                                {QStringLiteral("*.*"), QStringLiteral("All Files")}});
  connect(d, &ProjectFileDialog::file_selected, this, &Actions::_on_save_file_selected);
  connect(d, &ProjectFileDialog::canceled, this, [this, d] {
    // Deletes the dialog that was cancelled, by its own pointer, since save_dialog may name a
    // newer one by now.
    d->deleteLater();
    if (_save_as_done) std::exchange(_save_as_done, {})(false);
  });
  save_dialog = d;
  d->popup();
}

void Actions::_on_open_file_selected(const QString& path) {
  print(QStringLiteral("Selected file: ") + path);
  if (!_need_project_manager()) return;
  // The question comes after the choice of a file, so a cancelled dialog asks nothing. The path is
  // copied, as the signal's argument may be gone when go() runs.
  _leave(QStringLiteral("opening another project"), [this, path] {
    if (!project_manager) return;
    // A failed load leaves the open project as it was; the store said why.
    if (project_manager->load_project(path)) print(QStringLiteral("Project loaded successfully!"));
    else print(QStringLiteral("Failed to load project"));
  });
}

void Actions::_on_save_file_selected(const QString& path) {
  print(QStringLiteral("Save to: ") + path);
  // This runs inside the dialog's own signal, so the dialog must outlive the call; deleteLater()
  // waits for the event loop.
  if (save_dialog) save_dialog->deleteLater();
  // Taken out first, so a waiter that starts another Save As from its callback finds the slot free
  // and its new entry is kept.
  std::function<void(bool)> done = std::exchange(_save_as_done, {});
  if (!_need_project_manager()) {
    if (done) done(false);
    return;
  }
  if (_owner.prepare_save) _owner.prepare_save();
  const bool saved = project_manager->save_project_as(path);
  if (saved) print(QStringLiteral("Project saved as: ") + path);
  else print(QStringLiteral("Failed to save project"));
  // A failed write answers false just as a cancelled dialog does; the waiter cannot tell them
  // apart.
  if (done) done(saved);
}
