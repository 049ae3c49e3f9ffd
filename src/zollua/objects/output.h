#pragma once

#include "zollua/zol_object.h"

#include <QString>
#include <QStringList>
#include <functional>

// The output log of a script (global "output"): printed lines kept here and
// handed to the host's logger.
class Output : public ZolObject {
public:
  // Older lines are dropped beyond this; what the logger got stays with it.
  static constexpr int MAX_LINES = 10000;
  // And beyond this many bytes of text (two a character): a few huge prints
  // must not hold gigabytes. A single longer line keeps its start.
  static constexpr qsizetype MAX_BYTES = qsizetype(4) * 1024 * 1024;

  explicit Output(std::function<void(const QString&)> logger) : _logger(std::move(logger)) {}

  void print(const ZolValue& v);
  void clear() {
    _lines.clear();
    _chars = 0;
  }
  QString pull() const { return _lines.join(QLatin1Char('\n')); }
  const QStringList& lines() const { return _lines; }

  bool zol_has_method(const QString& name) const override;
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;
  QString zol_label() const override { return QStringLiteral("Output"); }

private:
  std::function<void(const QString&)> _logger;
  QStringList _lines;
  qsizetype _chars = 0;  // characters held in _lines
};
