#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Asks once before changed work is left (Exit, closing the window, opening
// or making another project): Save, Don't Save or Cancel. Without changes it
// goes on at once. Save on a world that has no file yet goes through Save As
// and goes on only when that wrote the file.
class LeaveGuard : public QObject {
  Q_OBJECT
public:
  enum class Answer { Save, DontSave, Cancel };
  using Reply = std::function<void(Answer)>;

  struct Hooks {
    std::function<bool()> has_changes;
    std::function<bool()> has_file;
    // The menu save; the guard looks at has_changes afterwards to see whether it wrote.
    std::function<void()> save;
    // Opens Save As; done(true) once the file was written, done(false) when cancelled.
    std::function<void(std::function<void(bool)> done)> save_as;
    // The changes are thrown away (their crash backup with them).
    std::function<void()> discard;
    // Shows the question; the system dialog unless a test put its own.
    std::function<void(const QString& text, Reply reply)> ask;
  };

  static constexpr const char* TITLE = "Unsaved changes";

  LeaveGuard(Hooks hooks, QWidget* window, QObject* parent = nullptr);

  // Runs go() now, after the question, or never (Cancel, a failed save).
  void leave(const QString& what, std::function<void()> go);
  bool asking() const { return _asking; }

  static QString question_for(const QString& what);

private:
  void _answer(Answer answer, const std::function<void()>& go);
  void _ask_with_dialog(const QString& text, Reply reply);

  Hooks _hooks;
  QPointer<QWidget> _window;
  bool _asking = false;
};
