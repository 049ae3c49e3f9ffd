// Signs update packages for the self-updaters:
//   zolvar-sign-update keygen <private key file> <public key file>
//   zolvar-sign-update sign <private key file> <package.zip> <version>
//   zolvar-sign-update verify <public key file> <package.zip>
// The private key never belongs in the repository; the public key ships as
// resources/misc/update_public_key.pem.

#include "client/update_signature.h"
#include "engine/platform/zip_reader.h"
#include "update_signer/package_signer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {

const char* const USAGE =
    "usage: zolvar-sign-update keygen <private key file> <public key file>\n"
    "       zolvar-sign-update sign <private key file> <package.zip> <version>\n"
    "       zolvar-sign-update verify <public key file> <package.zip>\n";

// Returns 1 so that a command can print its reason and leave in one statement. Wrong usage gives 2
// instead, from main.
int fail(const QString& text) {
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  return 1;
}

// Nothing means the file could not be opened; an empty file still gives a value, an empty array.
std::optional<QByteArray> read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

// Never over an existing file: a lost private key cannot be made again.
bool write_new(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions) {
  // This check alone would leave a gap before the open, so NewOnly also makes the open fail if the
  // file has appeared meanwhile.
  if (QFileInfo::exists(path)) return false;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  // Set while the file is still empty, so the private key's bytes are not written under wider
  // default permissions.
  f.setPermissions(permissions);
  // A short write, as on a full disk, counts as a failure.
  return f.write(data) == data.size();
}

// The private key is written first. If the public file then cannot be written, the private one
// stays on disk, and another run with the same path is refused until it is moved away.
int keygen(const QString& private_path, const QString& public_path) {
  const auto pair = UpdateSignature::generate_key_pair();
  if (!pair) return fail(QStringLiteral("cannot make a key pair"));
  if (!write_new(private_path, pair->private_pem, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return fail(QStringLiteral("cannot write %1 (it must not exist yet)").arg(private_path));
  const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  if (!write_new(public_path, pair->public_pem, everyone))
    return fail(QStringLiteral("cannot write %1 (it must not exist yet)").arg(public_path));
  std::printf("private key %s, public key %s\n", qPrintable(private_path), qPrintable(public_path));
  return 0;
}

// Changes the package in place; PackageSigner does the work and fills in the reason on failure.
int sign(const QString& key_path, const QString& package, const QString& version) {
  const auto key = read(key_path);
  if (!key) return fail(QStringLiteral("cannot read %1").arg(key_path));
  QString error;
  if (!PackageSigner::sign(package, *key, version, &error)) return fail(error);
  // Trimmed because PackageSigner signs the trimmed version, so the line shows what was really
  // signed.
  std::printf("signed %s for %s\n", qPrintable(package), version.trimmed().toUtf8().constData());
  return 0;
}

// The version is not an argument here: it comes out of the package through the signature check and
// is printed only when that check succeeds.
int verify(const QString& key_path, const QString& package) {
  const auto key = read(key_path);
  if (!key) return fail(QStringLiteral("cannot read %1").arg(key_path));
  engine::ZipReader zip;
  if (!zip.open(package)) return fail(QStringLiteral("cannot open %1: %2").arg(package, zip.error()));
  QString error;
  const auto version = UpdateSignature::check(zip, *key, &error);
  if (!version) return fail(QStringLiteral("not verified: ") + error);
  std::printf("verified: %s\n", version->toUtf8().constData());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Drops the program name. With no arguments value(0) gives an empty string instead of failing,
  // and control falls through to the usage text.
  const QStringList a = app.arguments().mid(1);
  const QString command = a.value(0);
  // The sizes count the command word too, so keygen with its two paths makes 3. The exact match
  // also keeps the indexes below within the list.
  if (command == QLatin1String("keygen") && a.size() == 3) return keygen(a[1], a[2]);
  if (command == QLatin1String("sign") && a.size() == 4) return sign(a[1], a[2], a[3]);
  if (command == QLatin1String("verify") && a.size() == 3) return verify(a[1], a[2]);
  std::fputs(USAGE, stderr);
  return 2;
}
