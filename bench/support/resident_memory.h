#pragma once

// The process's resident memory, for the benchmarks that print its growth.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <unistd.h>

inline qint64 resident_bytes() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.value(1).toLongLong() * qint64(sysconf(_SC_PAGESIZE));
}
