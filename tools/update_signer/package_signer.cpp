/*
 * Signs a package archive in place, in two passes over the same file. The first reads it, computes
 * a digest bound to the version and signs that; the second opens it with libzip and puts the
 * envelope in as one entry. A bad version or key is found in the first pass, before the archive is
 * opened for changing, and libzip writes nothing to it before zip_close.
 */
#include "update_signer/package_signer.h"

#include "client/update_signature.h"
#include "engine/platform/zip_reader.h"

#include <QFile>
#include <zip.h>

bool PackageSigner::sign(const QString& package_path, const QByteArray& private_key_pem, const QString& version,
                         QString* error) {
  const QString signed_version = version.trimmed();
  if (signed_version.isEmpty()) {
    *error = QStringLiteral("the version is empty");
    return false;
  }
  QByteArray envelope;
  {
    // The block ends the reader's life before libzip opens the same path to replace the file; only
    // the envelope is carried out.
    engine::ZipReader reader;
    if (!reader.open(package_path)) {
      *error = QStringLiteral("cannot open %1: %2").arg(package_path, reader.error());
      return false;
    }
    const auto digest = UpdateSignature::digest(reader, signed_version, error);
    if (!digest) return false;
    const QByteArray signature = UpdateSignature::sign(private_key_pem, *digest, error);
    if (signature.isEmpty()) return false;
    envelope = UpdateSignature::write_envelope({signed_version, signature});
  }

  int code = 0;
  // Without ZIP_CREATE among the flags, a missing archive is an error and no new one is made.
  zip_t* archive = zip_open(QFile::encodeName(package_path).constData(), 0, &code);
  if (!archive) {
    *error = QStringLiteral("cannot open %1 for writing").arg(package_path);
    return false;
  }
  // The buffer must outlive zip_close, which writes it.
  zip_source_t* source = zip_source_buffer(archive, envelope.constData(), zip_uint64_t(envelope.size()), 0);
  const QByteArray name = UpdateSignature::ENTRY_NAME.toUtf8();
  if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    *error = QString::fromUtf8(zip_strerror(archive));
    // The archive takes over the source only when zip_file_add succeeds, so after a failure it is
    // freed here, and must not be freed later on.
    if (source) zip_source_free(source);
    zip_discard(archive);
    return false;
  }
  if (zip_close(archive) != 0) {
    *error = QString::fromUtf8(zip_strerror(archive));
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(archive);
    return false;
  }
  return true;
}
