// The client log and the masking of one-time sign-in codes.

#include "client/client_session.h"

#include "engine/core/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString ClientSession::log_path() const {
  return QFileInfo(engine::Paths::user_data_file(QString::fromLatin1(LOG_PATH))).absoluteFilePath();
}

void ClientSession::write_log(const QString& text) {
  QFile f(log_path());
  if (!f.open(QIODevice::ReadWrite)) return;
  if (f.size() > LOG_MAX_BYTES) f.resize(0);
  f.seek(f.size());
  f.write(mask_secrets(text).toUtf8());
}

namespace {

// The play link's "code" values in one run of text starting at "zolvar:".
QString mask_link(const QString& link) {
  const int q = link.indexOf(QLatin1Char('?'));
  if (q < 0) return link;
  QString path = link.left(q).mid(int(qstrlen("zolvar:")));
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  if (path.trimmed().compare(QLatin1String("play"), Qt::CaseInsensitive) != 0) return link;
  const int hash = link.indexOf(QLatin1Char('#'), q);
  const QString query = link.mid(q + 1, hash < 0 ? -1 : hash - q - 1);
  QStringList pieces = query.split(QLatin1Char('&'));
  for (QString& piece : pieces) {
    const int eq = piece.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    if (piece.left(eq).trimmed().toLower() != QLatin1String("code")) continue;
    QString value = piece.mid(eq + 1);
    const bool quoted = value.endsWith(QLatin1Char('"'));
    piece = piece.left(eq + 1) + QString::fromLatin1(ClientSession::SIGN_IN_CODE_MASK) +
            (quoted ? QStringLiteral("\"") : QString());
  }
  return link.left(q + 1) + pieces.join(QLatin1Char('&')) + (hash < 0 ? QString() : link.mid(hash));
}

}  // namespace

QString ClientSession::mask_secrets(const QString& text) {
  if (!text.contains(QLatin1String("zolvar:"))) return text;
  static const QRegularExpression link_run(QStringLiteral("zolvar:\\S*"));
  QString out;
  int last = 0;
  auto it = link_run.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    out += mask_link(m.captured());
    last = m.capturedEnd();
  }
  out += text.mid(last);
  return out;
}
