#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

// One "save this object as" question (Save to JSON, Export to .zvmodel). The
// command fills in what to ask and calls popup(); the answer comes back as
// file_selected or canceled. Tests put their own subclass in place of the
// system one through make.
class ObjectSaveDialog : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  QString title;
  QString filter;        // "*.json"
  QString filter_label;  // "JSON (*.json)"
  QString folder;
  QString file_name;     // proposed, may be ""
  QSize size;            // 60 % of the window

  virtual void popup() = 0;

  void choose(const QString& path) { Q_EMIT file_selected(path); }
  void cancel() { Q_EMIT canceled(); }

  // Makes the dialog of one question, owned by owner.
  static std::function<ObjectSaveDialog*(QWidget* window, QObject* owner)> make;

  // The name with every character file names may not hold made "_", trimmed
  // first; "object" when nothing is left.
  static QString clean_file_name(const QString& name);
  // The path with the extension (".json") added unless it ends so in any case.
  static QString with_extension(const QString& path, const QString& extension);

Q_SIGNALS:
  void file_selected(const QString& path);
  void canceled();
};

// The system's save-file dialog, centred over the window.
class SystemObjectSaveDialog : public ObjectSaveDialog {
  Q_OBJECT
public:
  explicit SystemObjectSaveDialog(QWidget* window, QObject* parent = nullptr);
  ~SystemObjectSaveDialog() override;
  void popup() override;
  QFileDialog* dialog() const { return _dialog.data(); }

private:
  QPointer<QWidget> _window;
  QPointer<QFileDialog> _dialog;
};
