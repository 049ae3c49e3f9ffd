#include "secrets.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace zvweb {

namespace {
QByteArray random_bytes(int n) {
  QByteArray out(n, '\0');
  for (int i = 0; i < n; ++i) out[i] = char(QRandomGenerator::system()->bounded(256));
  return out;
}
}  // namespace

QString random_hex(int bytes) { return QString::fromLatin1(random_bytes(bytes).toHex()); }

QString random_from(const QString& alphabet, int length) {
  QString out;
  out.reserve(length);
  for (int i = 0; i < length; ++i) out += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
  return out;
}

QByteArray digest_of(const QString& secret) {
  return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

bool same_bytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

PasswordDigest hash_password(const QString& password, int rounds) {
  PasswordDigest d;
  d.salt = random_bytes(16);
  d.rounds = rounds;
  d.hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), d.salt, rounds, 32);
  return d;
}

bool password_matches(const QString& password, const PasswordDigest& stored) {
  if (stored.rounds <= 0 || stored.salt.isEmpty() || stored.hash.isEmpty()) return false;
  const QByteArray h = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), stored.salt,
                                                          stored.rounds, stored.hash.size());
  return same_bytes(h, stored.hash);
}

}  // namespace zvweb
