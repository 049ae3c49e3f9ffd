#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace engine {
class ZipReader;
}

// The publisher's signature of an update archive. The archive carries one
// extra entry, ENTRY_NAME, holding the signed version and an Ed25519
// signature over a SHA-256 digest of that version and of every other entry's
// name and bytes. Keys are PEM texts (PKCS#8 private, SubjectPublicKeyInfo
// public), as OpenSSL writes them.
class UpdateSignature {
public:
  static inline const QString ENTRY_NAME = QStringLiteral("zolvar-update.sig");
  // The publisher's public key among the shipped resources.
  static inline const QString PUBLIC_KEY_RESOURCE = QStringLiteral("misc/update_public_key.pem");

  // What the signature entry says.
  struct Envelope {
    QString version;
    QByteArray signature;  // 64 bytes
  };
  static QByteArray write_envelope(const Envelope& envelope);
  static std::optional<Envelope> read_envelope(const QByteArray& bytes);

  // The digest of the version and every entry but the signature, taken in
  // name order; each entry is read back with its CRC checked. Nothing when an
  // entry cannot be read or a name appears twice (`error` says which).
  static std::optional<QByteArray> digest(engine::ZipReader& zip, const QString& version, QString* error = nullptr);

  // Empty (with `error`) when the key is no Ed25519 private key.
  static QByteArray sign(const QByteArray& private_key_pem, const QByteArray& digest, QString* error = nullptr);
  static bool verify(const QByteArray& public_key_pem, const QByteArray& digest, const QByteArray& signature);

  struct KeyPair {
    QByteArray private_pem;
    QByteArray public_pem;
  };
  static std::optional<KeyPair> generate_key_pair();

  // Checks the archive's own signature against the key. On success the
  // signed version is returned; else nothing, with `error` set.
  static std::optional<QString> check(engine::ZipReader& zip, const QByteArray& public_key_pem,
                                      QString* error = nullptr);
};
