#pragma once

#include "studio/project_file_dialog.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class ProjectManager;

// The commands of the File, Edit and Test/Debug menus. Project commands go to
// the project store; the rest to the owner (the Studio's root controller),
// each only when the owner offers it. The two file dialogs answer later,
// through their signals, so no command waits on the person.
class Actions : public QObject {
  Q_OBJECT
public:
  // What the owner offers; an unset function is an operation it lacks.
  struct Owner {
    std::function<void()> save_project_from_menu;
    std::function<void()> undo_last;
    std::function<void()> redo_last;
    std::function<void()> open_settings;
    std::function<void()> play_game;
    std::function<void()> open_console;
    // Ends the program (after the orderly exit is recorded).
    std::function<void()> quit;
    // The window the dialogs stand over.
    std::function<QWidget*()> window;
    // Hands the world as it stands to the project store before Save As writes it.
    std::function<void()> prepare_save;
    // Runs go() once changed work may be left (after asking); unset: at once.
    std::function<void(const QString& what, std::function<void()> go)> confirm_leave;
  };
  using DialogFactory = std::function<ProjectFileDialog*(QWidget* window, QObject* parent)>;

  explicit Actions(QObject* parent = nullptr);

  QPointer<QObject> ui;
  QPointer<ProjectManager> project_manager;
  QPointer<QObject> main_node;
  // The Open Project dialog last made (kept until the next Open Project).
  QPointer<ProjectFileDialog> file_dialog;
  // The Save Project As dialog while it is open.
  QPointer<ProjectFileDialog> save_dialog;
  // Makes the dialogs; the system's file dialog unless a test put its own.
  DialogFactory make_dialog;
  // The local time New Project names its file after (tests fix it).
  std::function<QDateTime()> now;

  void init(QObject* ui_node, ProjectManager* manager = nullptr, QObject* owner_node = nullptr, Owner owner = {});

  void on_file_menu_pressed(int id);
  void on_edit_menu_pressed(int id);
  void on_test_menu_pressed(int id);
  void on_move_pressed();

  void _on_new_project();
  void _on_open_project();
  void _on_save_project();
  // done(true) once the file was written, done(false) when the dialog was cancelled.
  void _on_save_project_as(std::function<void(bool)> done = {});
  void _on_exit();

  // "Project_" and the time as YYYY-MM-DDTHH-MM-SS.
  static QString new_project_name(const QDateTime& when);

private:
  ProjectFileDialog* _make(ProjectFileDialog::Mode mode, const QString& title,
                           const QList<ProjectFileDialog::Filter>& filters);
  void _on_open_file_selected(const QString& path);
  void _on_save_file_selected(const QString& path);
  bool _need_project_manager();
  void _leave(const QString& what, std::function<void()> go);
  std::function<void(bool)> _save_as_done;

  Owner _owner;
};
