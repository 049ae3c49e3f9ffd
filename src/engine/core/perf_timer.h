#pragma once

#include "engine/core/console.h"

#include <QElapsedTimer>
#include <QString>

namespace engine {

// Measures an operation; finish() (or the destructor) prints
// "[PERF] <label> ms=<elapsed>" unless the label is empty.
class PerfTimer {
public:
  explicit PerfTimer(QString label = QString()) : _label(std::move(label)) { _t.start(); }
  ~PerfTimer() {
    if (!_done && !_label.isEmpty()) finish();
  }
  double elapsed_ms() const { return double(_t.nsecsElapsed()) / 1e6; }
  qint64 elapsed_ms_int() const { return _t.elapsed(); }
  void set_label(const QString& label) { _label = label; }
  void finish() {
    _done = true;
    print(QStringLiteral("[PERF] %1 ms=%2").arg(_label).arg(_t.elapsed()));
  }
  void cancel() { _done = true; }

private:
  QString _label;
  QElapsedTimer _t;
  bool _done = false;
};

}  // namespace engine
