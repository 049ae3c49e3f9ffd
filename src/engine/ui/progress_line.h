#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace engine {

class WorkProgress;

// A line along the bottom of its host that shows the long work running now:
// what it is, how much of it is done as a fraction, and a bar; hidden while
// nothing runs. It is drawn as it changes (at most ten times a second), also
// while a piece of work holds the loop. It lets the pointer through.
class ProgressLine : public QWidget {
  Q_OBJECT
public:
  ProgressLine(WorkProgress* progress, QWidget* host);
  // The text shown, "" while hidden (checks).
  QString text() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void _refresh();
  void _place();
  QPointer<WorkProgress> _progress;
  QLabel* _label = nullptr;
  QProgressBar* _bar = nullptr;
  // Each change of the line redraws the window: at most ten a second.
  static constexpr int UPDATE_MS = 100;
  QElapsedTimer _since_update;
  QTimer _later;
};

}  // namespace engine
