#pragma once

#include <QString>
#include <QStringList>

// The web service the Studio works with: key site_url of its own studio.cfg
// (the file its account keeps), replaced by a --site= argument, which is then
// kept there for later starts. The built-in address when neither names one.
class StudioSite {
public:
  // Reads the setting, takes a usable --site= from the arguments and keeps
  // it; the address for this run, also afterwards through current().
  static QString apply(const QStringList& args);
  // The address apply() settled on; the setting as stored before then.
  static QString current();
  // An address the sign-in may be sent to: http or https with a host.
  static bool acceptable(const QString& url);
};
