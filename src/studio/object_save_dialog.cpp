/*
 * Asks for a save path with a Qt file dialog and cleans up proposed names and extensions. The
 * factory returns an object that holds the question; popup() builds a fresh QFileDialog from its
 * fields and opens it without blocking. The answer comes back later through choose() or cancel(),
 * which emit the signals.
 */
#include "studio/object_save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>

std::function<ObjectSaveDialog*(QWidget*, QObject*)> ObjectSaveDialog::make = [](QWidget* window, QObject* owner) {
  return static_cast<ObjectSaveDialog*>(new SystemObjectSaveDialog(window, owner));
};

// Trimming comes before the replacement: " a/b? " becomes "a_b_", while a name of spaces alone
// becomes "object".
QString ObjectSaveDialog::clean_file_name(const QString& name) {
  static const QString forbidden = QStringLiteral(":/\\?*\"|%<>");
  QString out = name.trimmed();
  for (QChar& c : out) {
    if (forbidden.contains(c)) c = QLatin1Char('_');
  }
  return out.isEmpty() ? QStringLiteral("object") : out;
}

// "Cube.JSON" stays as it is for ".json"; "cube.v2" becomes "cube.v2.json".
QString ObjectSaveDialog::with_extension(const QString& path, const QString& extension) {
  return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

SystemObjectSaveDialog::SystemObjectSaveDialog(QWidget* window, QObject* parent)
    : ObjectSaveDialog(parent), _window(window) {}

SystemObjectSaveDialog::~SystemObjectSaveDialog() {
  if (_dialog) _dialog->deleteLater();
}

void SystemObjectSaveDialog::popup() {
  // A second popup() replaces the dialog of the first one.
  if (_dialog) _dialog->deleteLater();
  auto* d = new QFileDialog(_window, title, folder);
  d->setAcceptMode(QFileDialog::AcceptSave);
  d->setFileMode(QFileDialog::AnyFile);
  d->setNameFilter(filter_label);
  if (!file_name.isEmpty()) d->selectFile(QDir(folder).filePath(file_name));
  if (size.isValid()) d->resize(size);
  // Centring reads the dialog's width and height, so it has to follow the resize.
  if (_window) {
    const QPoint centre = _window->mapToGlobal(_window->rect().center());
    d->move(centre - QPoint(d->width() / 2, d->height() / 2));
  }
  connect(d, &QFileDialog::fileSelected, this, [this](const QString& path) { choose(path); });
  connect(d, &QDialog::rejected, this, [this] { cancel(); });
  _dialog = d;
  d->open();
}
