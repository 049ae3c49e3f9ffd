#pragma once

// The local web service program on a free port, for the benchmarks that
// load it over real connections.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

struct WebStandin {
  QString base;  // "http://127.0.0.1:PORT", empty when it did not start
  quint16 port = 0;
};

// The local web service program beside the benchmarks, or "" when it is not built.
inline QString web_standin_program() {
  const QString p = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/web/zolvar-web-standin");
  return QFileInfo(p).isExecutable() ? p : QString();
}

// Starts `program` on `data_file` and waits up to 20 s for the line that
// names its address.
inline WebStandin start_web_standin(QProcess& server, const QString& program, const QString& data_file) {
  server.start(program, {QStringLiteral("--data=") + data_file, QStringLiteral("--port=0")});
  QString first_line;
  QElapsedTimer wait;
  wait.start();
  while (!first_line.contains(QLatin1Char('\n')) && wait.elapsed() < 20000) {
    server.waitForReadyRead(100);
    first_line += QString::fromUtf8(server.readAllStandardOutput());
  }
  const auto m = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)")).match(first_line);
  if (!m.hasMatch()) return {};
  return {m.captured(0), quint16(m.captured(1).toUInt())};
}
