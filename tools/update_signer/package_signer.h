#pragma once

#include <QByteArray>
#include <QString>

// The publisher's side of update signatures: puts the signature entry into
// a finished package archive, replacing an earlier one.
class PackageSigner {
public:
  // False with `error` set when the key or the archive is unusable; the
  // archive is then left as it was.
  static bool sign(const QString& package_path, const QByteArray& private_key_pem, const QString& version,
                   QString* error);
};
