/*
 * Checks a downloaded archive in stages and then writes its entries to the staging folder. The
 * order runs from opening through size limits and signature to the version rules, and the first
 * stage to fail ends the run with an outcome and a reason. Only the version that the signature
 * check returns is compared with what the caller expects, so the manifest's word alone is not
 * enough.
 */
#include "client/update_package.h"

#include "client/update_manifest.h"
#include "client/update_signature.h"
#include "engine/platform/zip_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

UpdatePackage::Result failed(UpdatePackage::Outcome outcome, const QString& reason) {
  UpdatePackage::Result r;
  r.outcome = outcome;
  r.reason = reason;
  return r;
}

// Why the signed version may not replace the running build ("" when it may).
QString version_refusal(const QString& signed_version, const UpdatePackage::Expectation& expect) {
  // Stops a correctly signed older archive from being offered under a newer version's name.
  if (signed_version.trimmed() != expect.version.trimmed())
    return QStringLiteral("the archive is signed for %1, not %2").arg(signed_version, expect.version);
  const int running = UpdateVersion::build_number(expect.running_build);
  // With b202 running, a signed b202 is refused and b203 passes. A signed text without a number
  // yields -1 and is refused too. An unnumbered running build skips this rule.
  if (running >= 0 && UpdateVersion::build_number(signed_version) <= running)
    return QStringLiteral("the signed build %1 is not above the running %2").arg(signed_version, expect.running_build);
  return {};
}

}  // namespace

QString UpdatePackage::unpacked_name(const QString& entry_name) {
  // Backslashes are converted before the checks, so "a\..\b" is judged as "a/../b".
  const QString name = QString(entry_name).replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || name == UpdateSignature::ENTRY_NAME) return {};
  if (!engine::ZipReader::is_safe_entry_name(name)) return {};
  return name;
}

UpdatePackage::Result UpdatePackage::unpack(const QString& package_path, const QString& staging_dir,
                                            const Expectation& expect) {
  engine::ZipReader zip;
  if (!zip.open(package_path)) return failed(Outcome::CANNOT_OPEN, zip.error());
  // Before the signature check reads every entry: a bomb is refused unread.
  const QString refusal = zip.check_archive(engine::ZipReader::Limits());
  if (!refusal.isEmpty()) return failed(Outcome::FAILED_VERIFICATION, refusal);

  QString why;
  const auto signed_version = UpdateSignature::check(zip, expect.public_key, &why);
  if (!signed_version) return failed(Outcome::FAILED_VERIFICATION, why);
  why = version_refusal(*signed_version, expect);
  if (!why.isEmpty()) return failed(Outcome::FAILED_VERIFICATION, why);

  Result r;
  if (!QDir().mkpath(staging_dir)) return failed(Outcome::CANNOT_WRITE, QStringLiteral("cannot create ") + staging_dir);
  for (const QString& entry : zip.files()) {
    const QString name = unpacked_name(entry);
    if (name.isEmpty()) {
      // The signature entry is expected in the archive, so it is not listed among the names passed
      // over.
      if (entry != UpdateSignature::ENTRY_NAME) r.passed_over << entry;
      continue;
    }
    // The target uses the converted name, while extraction below still looks the entry up under
    // its original one.
    const QString target = staging_dir + QLatin1Char('/') + name;
    if (!zip.extract_file(entry, target)) {
      // The reader tells its failures apart only by text, so this prefix must match its wording.
      // Any other error counts as failed verification.
      const bool unwritable = zip.error().startsWith(QStringLiteral("cannot write"));
      Result bad = failed(unwritable ? Outcome::CANNOT_WRITE : Outcome::FAILED_VERIFICATION,
                          unwritable ? QStringLiteral("cannot write ") + target : zip.error());
      // failed() starts from a fresh result, so the count is carried over. Entries already written
      // stay in the folder.
      bad.files = r.files;
      return bad;
    }
    ++r.files;
  }
  r.outcome = Outcome::UNPACKED;
  return r;
}
