/*
 * Shows a Qt file dialog for one open or save question and passes the answer on as a signal.
 * popup() reads the mode, title, filters and folder when it is called, so the caller must set them
 * first. It makes a new dialog each time and returns at once; the later choice comes back through
 * choose() or cancel().
 */
#include "studio/project_file_dialog.h"

#include "shell/stylesheet.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>

namespace {
QString grey(double v) { return Stylesheet::css(engine::Color(float(v), float(v), float(v))); }
}  // namespace

SystemFileDialog::SystemFileDialog(QWidget* window, QObject* parent) : ProjectFileDialog(parent), _window(window) {}

SystemFileDialog::~SystemFileDialog() {
  // The dialog belongs to the window, not to this object, so it needs its own delete. If the
  // window took it down first, the QPointer is already null.
  if (_dialog) _dialog->deleteLater();
}

// The patterns go in a last pair of brackets, which is where Qt looks for them. "*.zvproj, *.*"
// under the label "Projects" becomes "Projects (*.zvproj *)".
QStringList SystemFileDialog::qt_name_filters(const QList<Filter>& filters) {
  QStringList out;
  for (const Filter& f : filters) {
    QStringList patterns;
    for (const QString& p : f.patterns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const QString t = p.trimmed();
      // "*.*" means every file to a person; Qt would read it as "names with a dot".
      patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
    }
    out << f.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

QString SystemFileDialog::built_in_style_sheet() {
  return QStringLiteral(
             "QFileDialog { background: %1; border: 1px solid %2; }"
             " QWidget { color: %3; font-size: 13px; }"
             " QListView, QTreeView, QComboBox, QLineEdit { background: %1; border: 1px solid %2; border-radius: 0px; }"
             " QListView::item:hover, QTreeView::item:hover { background: %4; color: #ffffff; }"
             " QHeaderView::section { background: %5; border: 1px solid %4; padding: 2px 4px; }"
             " QPushButton, QToolButton { background: %5; border: 1px solid %4; border-radius: 0px; }"
             " QPushButton { padding: 3px 10px; }"
             " QToolButton { padding: 1px; }"
             " QPushButton:hover, QToolButton:hover { background: %6; border: 1px solid %7; color: #ffffff; }"
             " QPushButton:pressed, QToolButton:pressed { background: %8; border: 1px solid %6; }")
      .arg(grey(0.08), grey(0.15), grey(0.85), grey(0.2), grey(0.12), grey(0.25), grey(0.35), grey(0.18));
}

void SystemFileDialog::popup() {
  if (_dialog) _dialog->deleteLater();
  auto* d = new QFileDialog(_window, title, start_folder);
  // Closing only hides the dialog, so dialog() still answers afterwards; the next popup() or the
  // destructor deletes it.
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  if (mode == Mode::OpenFile) {
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
  } else {
    d->setAcceptMode(QFileDialog::AcceptSave);
    // A save may name a file that does not exist yet, which ExistingFile would not accept.
    d->setFileMode(QFileDialog::AnyFile);
  }
  d->setOption(QFileDialog::HideNameFilterDetails, true);
  d->setNameFilters(qt_name_filters(filters));
  d->setStyleSheet(built_in_style_sheet());
  d->resize(WIDTH, HEIGHT);
  if (_window) {
    const QPoint centre = _window->mapToGlobal(_window->rect().center());
    // Half of 600 by 400 is taken off the centre, so the top left corner lands 300 left of it and
    // 200 above.
    d->move(centre - QPoint(WIDTH / 2, HEIGHT / 2));
  }
  connect(d, &QFileDialog::fileSelected, this, [this](const QString& path) { choose(path); });
  connect(d, &QDialog::rejected, this, [this] { cancel(); });
  _dialog = d;
  d->open();
}

QFileDialog* SystemFileDialog::dialog() const { return _dialog.data(); }

bool SystemFileDialog::is_shown() const { return _dialog && _dialog->isVisible(); }
