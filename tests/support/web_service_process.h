#pragma once

// The local web service as a program for tests: admin commands on its data
// file, and the service itself on a free port with its request lines.

#include "support/test_util.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace zvtest {

// Runs one admin command; its standard output, trimmed.
inline QString web_admin(const QString& program, const QString& data, const QStringList& args,
                         const QByteArray& input = {}, int* code = nullptr) {
  QProcess p;
  p.start(program, QStringList{QStringLiteral("--data=") + data} + args);
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(20000);
  if (code) *code = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class WebServiceProcess {
public:
  WebServiceProcess(const QString& program, const QString& data, const QStringList& extra = {}) {
    _p.setProcessChannelMode(QProcess::SeparateChannels);
    _p.start(program, QStringList{QStringLiteral("--data=") + data, QStringLiteral("--port=0")} + extra);
    _p.waitForStarted(5000);
  }
  ~WebServiceProcess() {
    _p.kill();
    _p.waitForFinished(3000);
  }
  WebServiceProcess(const WebServiceProcess&) = delete;
  WebServiceProcess& operator=(const WebServiceProcess&) = delete;

  bool wait_for(const QString& text, int ms = 10000) {
    return wait_until([&] {
      _out += QString::fromUtf8(_p.readAllStandardOutput());
      return _out.contains(text);
    }, ms);
  }
  // What it printed so far.
  QString output() {
    _out += QString::fromUtf8(_p.readAllStandardOutput());
    return _out;
  }
  quint16 port() const {
    const auto m = QRegularExpression(QStringLiteral("^web service on http://127\\.0\\.0\\.1:(\\d+)\\n")).match(_out);
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
  }

private:
  QProcess _p;
  QString _out;
};

}  // namespace zvtest
