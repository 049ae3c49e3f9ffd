#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QFileDialog;
class QWidget;

// One file question of the project commands (open a project, save it under a
// name). The commands fill in what to ask and call popup(); the answer comes
// back later as file_selected or canceled, so nothing waits on the person.
// Tests put their own subclass in place of the system one.
class ProjectFileDialog : public QObject {
  Q_OBJECT
public:
  enum class Mode { OpenFile, SaveFile };
  struct Filter {
    QString patterns;  // "*.zvproj,*.json"
    QString label;     // "Zolvar Projects (*.zvproj, *.json)"
  };

  using QObject::QObject;

  Mode mode = Mode::OpenFile;
  QString title;
  QList<Filter> filters;
  QString start_folder;

  virtual void popup() = 0;
  // Whether the question is on screen now.
  virtual bool is_shown() const { return false; }

  void choose(const QString& path) { Q_EMIT file_selected(path); }
  void cancel() { Q_EMIT canceled(); }

Q_SIGNALS:
  void file_selected(const QString& path);
  void canceled();
};

// The operating system's file dialog. Where the system has none of its own,
// Qt's dialog is shown in the Studio's dark square look, 600 by 400 pixels,
// centred over the window (a native dialog ignores that look and size).
class SystemFileDialog : public ProjectFileDialog {
  Q_OBJECT
public:
  static constexpr int WIDTH = 600;
  static constexpr int HEIGHT = 400;

  explicit SystemFileDialog(QWidget* window, QObject* parent = nullptr);
  ~SystemFileDialog() override;

  void popup() override;
  bool is_shown() const override;
  QFileDialog* dialog() const;

  // The dialog's name filters for Qt: the label as the person reads it, the
  // patterns in Qt's own notation behind it (hidden).
  static QStringList qt_name_filters(const QList<Filter>& filters);
  static QString built_in_style_sheet();

private:
  QPointer<QWidget> _window;
  QPointer<QFileDialog> _dialog;
};
