#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// One platform's package in the web service's answer.
struct UpdateFileEntry {
  QString url;   // absolute http(s) address, or a path on the site; trimmed
  QString size;  // text form of `size`, empty when missing
};

// The web service's answer about the latest build.
struct UpdateManifest {
  QString version;            // trimmed
  bool files_is_object = false;
  // Only the entries that are objects, by platform key.
  QMap<QString, UpdateFileEntry> files;

  // Nothing when the body is not a JSON object.
  static std::optional<UpdateManifest> parse(const QByteArray& body);
  // The remote version, "|", and the Windows entry's size: what the attempt
  // guard compares between runs.
  QString fingerprint() const;
};

// Build numbers and the newer rule of version texts ("0.7 client-b202").
class UpdateVersion {
public:
  // The digits after the first "b" that a digit follows; -1 when there is none.
  static int build_number(const QString& version);
  // Both numbered: the remote number must be greater. A remote text without a
  // number never replaces a numbered build, so a manifest cannot roll it
  // back; with an unnumbered local build any other text is newer.
  static bool is_newer(const QString& remote, const QString& local);
};
