/*
 * Settles which web address the Studio talks to and remembers it for the run. apply() starts from
 * the address in the config file, lets each usable --site= argument replace it, writes a changed
 * one back and stores the result in g_current. From then on current() answers from that variable
 * without touching the file.
 */
#include "studio/online/studio_site.h"

#include "engine/core/config_file.h"
#include "engine/core/console.h"
#include "engine/core/paths.h"
#include "studio/online/studio_api.h"

#include <QFileInfo>
#include <QUrl>
#include <optional>

namespace {

// Empty until apply() has run, which is how current() tells a settled address from one it must
// still read.
std::optional<QString> g_current;

QString config_path() { return engine::Paths::user_data_file(QString::fromLatin1(StudioApi::CONFIG_PATH)); }

QString stored_site() {
  engine::ConfigFile cfg;
  const QString fallback = QString::fromLatin1(StudioApi::DEFAULT_SITE);
  if (cfg.load(config_path()) != engine::ConfigFile::LoadResult::Ok) return fallback;
  const QVariant v = cfg.get_value(QString::fromLatin1(StudioApi::SECTION), QStringLiteral("site_url"), fallback);
  // A key holding only blanks counts as unset and gives the built-in address.
  const QString site = v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
  return site.isEmpty() ? fallback : site;
}

// Into the file the account keeps, beside its other keys.
void keep(const QString& site) {
  engine::ConfigFile cfg;
  const QString path = config_path();
  // The file is loaded first so that saving keeps its other keys. One that exists but cannot be
  // read is left alone, since saving here would replace it with this single key; a missing file
  // simply starts empty.
  if (QFileInfo::exists(path) && cfg.load(path) != engine::ConfigFile::LoadResult::Ok) {
    engine::print_warning(QStringLiteral("⚠️ Studio: cannot read %1; --site= holds for this run only").arg(path));
    return;
  }
  cfg.set_value(QString::fromLatin1(StudioApi::SECTION), QStringLiteral("site_url"), site);
  if (!cfg.save(path)) engine::print_warning(QStringLiteral("⚠️ Studio: cannot write ") + path);
}

}  // namespace

bool StudioSite::acceptable(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

QString StudioSite::apply(const QStringList& args) {
  QString site = stored_site();
  for (const QString& arg : args) {
    if (!arg.startsWith(QLatin1String("--site="))) continue;
    // 7 is the length of "--site=".
    QString given = arg.mid(7).trimmed();
    while (given.endsWith(QLatin1Char('/'))) given.chop(1);
    // The site receives the sign-in: only a web address is taken.
    if (!acceptable(given)) {
      engine::print_warning(QStringLiteral("⚠️ Studio: --site= is not an http(s) address, keeping ") + site);
      continue;
    }
    // With several arguments the last usable one wins, and a repeat of the address in force writes
    // nothing.
    if (given != site) keep(given);
    site = given;
  }
  g_current = site;
  engine::print(QStringLiteral("🌐 Studio: site ") + site);
  return site;
}

QString StudioSite::current() { return g_current ? *g_current : stored_site(); }
