/*
 * Shows the latest entry of a work progress source at the bottom left of a host widget. Each
 * change signal runs _refresh, which hides the line when there is no entry, postpones a change
 * that comes too soon, or else fills in the text, places the line and paints it. The timer runs
 * the same function, so the last postponed state still gets shown.
 */
#include "engine/ui/progress_line.h"

#include "engine/core/work_progress.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace engine {

ProgressLine::ProgressLine(WorkProgress* progress, QWidget* host) : QWidget(host), _progress(progress) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_StyledBackground);
  setObjectName(QStringLiteral("ProgressLine"));
  setStyleSheet(QStringLiteral("#ProgressLine { background-color: rgba(20, 20, 20, 200); }"
                               "QLabel { color: #E8E8E8; }"
                               "QProgressBar { background-color: #3A3A3A; border: none; max-height: 6px; }"
                               "QProgressBar::chunk { background-color: #4A9EFF; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  _label = new QLabel(this);
  _label->setTextFormat(Qt::PlainText);
  _bar = new QProgressBar(this);
  _bar->setTextVisible(false);
  _bar->setFixedWidth(160);
  row->addWidget(_label);
  row->addWidget(_bar);
  // The host's resizes reach this widget only through the filter; without it the line would keep
  // its old position.
  host->installEventFilter(this);
  _later.setSingleShot(true);
  connect(&_later, &QTimer::timeout, this, &ProgressLine::_refresh);
  if (_progress) connect(_progress, &WorkProgress::changed, this, &ProgressLine::_refresh);
  _refresh();
}

// isHidden reads this widget's own flag, so the text is returned even while the host itself is not
// shown.
QString ProgressLine::text() const { return isHidden() ? QString() : _label->text(); }

bool ProgressLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) _place();
  return false;
}

void ProgressLine::_place() {
  adjustSize();
  if (QWidget* host = parentWidget()) move(0, host->height() - height());
  raise();
}

void ProgressLine::_refresh() {
  const WorkProgress::Entry* e = _progress ? _progress->latest() : nullptr;
  if (!e) {
    _later.stop();
    hide();
    return;
  }
  // A change 30 ms after the last drawing starts the timer for 70 ms, and further changes until
  // then start nothing. A hidden line skips the wait, so new work appears at once.
  if (!isHidden() && _since_update.isValid() && _since_update.elapsed() < UPDATE_MS) {
    if (!_later.isActive()) _later.start(int(UPDATE_MS - _since_update.elapsed()));
    return;
  }
  _since_update.start();
  const QString text = e->total > 0 ? QStringLiteral("%1: %2 / %3").arg(e->text).arg(e->done).arg(e->total)
                                    : e->text + QStringLiteral("...");
  if (_label->text() != text) _label->setText(text);
  // A total of 0 or less gives the range 0 to 0, which Qt shows as a busy bar.
  _bar->setRange(0, std::max(e->total, 0));
  _bar->setValue(std::clamp(e->done, 0, std::max(e->total, 0)));
  if (isHidden()) show();
  _place();
  // Drawn now, not when the loop comes back: work that holds the loop for a
  // while (a file read in one go) still shows how far it is.
  if (isVisible()) repaint();
}

}  // namespace engine
