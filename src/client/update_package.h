#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A downloaded update archive: checked against the publisher's key and then
// unpacked into the staging folder, one entry at a time. Nothing is written
// before the whole archive has passed the check.
class UpdatePackage {
public:
  enum class Outcome { UNPACKED, CANNOT_OPEN, FAILED_VERIFICATION, CANNOT_WRITE };

  // What the signed archive must say.
  struct Expectation {
    QString version;        // the manifest's version: the one signed
    QString running_build;  // a signed build must lie above its number
    QByteArray public_key;  // PEM; empty fails every check
  };

  struct Result {
    Outcome outcome = Outcome::CANNOT_OPEN;
    QString reason;          // for the log
    int files = 0;           // entries written
    QStringList passed_over;  // folders and names that must not be written
    bool ok() const { return outcome == Outcome::UNPACKED; }
  };

  static Result unpack(const QString& package_path, const QString& staging_dir, const Expectation& expect);

  // The entry's name with "\" as "/", or an empty text when the entry is
  // passed over: folders, absolute names, names holding "..", a drive letter
  // or another ":", and the signature itself.
  static QString unpacked_name(const QString& entry_name);
};
