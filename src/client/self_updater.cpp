/*
 * Asks the site whether a newer build exists and, if so, passes the package address to
 * _start_update(). ready() settles the environment and calls the face's _start(); _check_version()
 * builds the address, _request_version() sends it and _on_version_response() decides, going back
 * to _request_version() once when the first address fails. _request holds the current request, and
 * _state is set to NO_UPDATE when the check ends without a download.
 */
#include "client/self_updater.h"

#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"

#include <QFileInfo>

// The base is built before the members, so face.node_name is read before face is moved into _face.
SelfUpdater::SelfUpdater(UpdaterFace face, ClientSession* session)
    : engine::Node(face.node_name), _face(std::move(face)), _session(session) {
  // The download runs on while a game is paused.
  set_process_mode(ProcessMode::Always);
  set_process(false);
}

SelfUpdater::~SelfUpdater() {
  // Keeps a request that is still running from calling back into an object being destroyed.
  if (_request) _request->disconnect(this);
  delete _overlay;
}

QString SelfUpdater::update_dir() const {
  return QFileInfo(engine::Paths::user_data() + QLatin1Char('/') + _face.update_dir_name).absoluteFilePath();
}

void SelfUpdater::ready() {
  if (!_env_given) _env = UpdateEnvironment::current();
  _start();
}

void SelfUpdater::_log(const QString& text) const {
  const QString line = _face.log_prefix + text;
  if (_face.log_to_console) engine::print(line);
  if (_session) _session->write_log(line + QLatin1Char('\n'));
}

// Only the exact value 1 counts for the variable; 0 or true do not.
bool SelfUpdater::_no_update_asked() const {
  return _env.arguments.contains(QStringLiteral("--no-update")) ||
         _env.env(QStringLiteral("ZOLVAR_NO_UPDATE")) == QLatin1String("1");
}

void SelfUpdater::_schedule_check() {
  if (tree()) tree()->call_deferred([this] { _check_version(); }, this);
}

QString SelfUpdater::_site() const {
  QString site = _session ? _session->site_url.trimmed() : QString();
  if (site.endsWith(QLatin1Char('/'))) site.chop(1);
  return site;
}

// The folder test ignores case and also matches "Program Files (x86)".
bool SelfUpdater::_windows_msi_install() const {
  return _env.platform == UpdateScripts::Platform::WINDOWS &&
         _env.install_dir().toLower().contains(QLatin1String("program files"));
}

void SelfUpdater::_check_version() {
  const QString site = _site();
  const QString key = _env.platform_key();
  if (key.isEmpty() || (site.isEmpty() && _face.ends_on_empty_site)) {
    _state = State::NO_UPDATE;
    return;
  }
  _state = State::CHECKING_FIRST;
  _request_version(site + QStringLiteral("/api/") + _face.api_face + QStringLiteral("/latest?platform=") + key);
}

void SelfUpdater::_request_version(const QString& url) {
  // Not deleted at once: the second attempt is made from within the first request's own finished
  // handler.
  if (_request) _request->deleteLater();
  _request = new engine::HttpRequest(this);
  _request->set_timeout(HTTP_TIMEOUT);
  _request->set_header("Accept", "application/json");
  _log(QStringLiteral("check ") + url + QStringLiteral(" current=") + _face.running_build);
  connect(_request, &engine::HttpRequest::finished, this,
          [this, url](const engine::HttpRequest::Response& r) { _on_version_response(r, url); });
  if (!_request->get(QUrl(url))) {
    _log(QStringLiteral("request error ") + QString::number(int(_request->start_error())));
    _request->deleteLater();
    _state = State::NO_UPDATE;
  }
}

void SelfUpdater::_on_version_response(const engine::HttpRequest::Response& r, const QString& url) {
  if (_request) _request->deleteLater();
  _log(QStringLiteral("version response result=%1 code=%2").arg(int(r.result)).arg(r.status));
  // Set first, so that the early returns below end the check.
  _state = State::NO_UPDATE;
  if (r.result != engine::HttpRequest::Result::Ok || r.status != 200) {
    // Any failure counts, not just a missing page. The second address has no "/latest?" in it, so
    // its failure ends the check instead of looping.
    if (url.contains(QLatin1String("/latest?"))) {
      _state = State::CHECKING_SECOND;
      _request_version(QString(url).replace(QLatin1String("/latest?"), QLatin1String("/version?")));
    }
    return;
  }
  const auto manifest = UpdateManifest::parse(r.body);
  if (!manifest) return;
  const QString remote = manifest->version;
  _log(QStringLiteral("remote=") + remote + QStringLiteral(" local=") + _face.running_build);
  if (remote.isEmpty()) return;
  if (!UpdateVersion::is_newer(remote, _face.running_build)) {
    _on_not_newer();
    return;
  }
  const QString site = _site();
  // Without the flag, `files` and _may_update() are judged before the installer is chosen. With
  // it, the installer goes ahead without `files`, and _may_update() is not asked here.
  if (!_face.installer_before_files) {
    if (!manifest->files_is_object || !_may_update(*manifest)) return;
  }
  _use_msi = _windows_msi_install();
  if (_use_msi) {
    _start_update(site + QLatin1String(INSTALLER_PATH), remote);
    return;
  }
  if (!manifest->files_is_object) return;
  const auto entry = manifest->files.find(_env.platform_key());
  if (entry == manifest->files.cend() || entry->url.isEmpty()) return;
  QString url_of_package = entry->url;
  // A relative address is put under the site: "/a.zip" and "a.zip" both become the site followed
  // by "/a.zip".
  if (!url_of_package.startsWith(QLatin1String("http://")) && !url_of_package.startsWith(QLatin1String("https://"))) {
    if (url_of_package.startsWith(QLatin1Char('/'))) url_of_package.remove(0, 1);
    url_of_package = site + QLatin1Char('/') + url_of_package;
  }
  _start_update(url_of_package, remote);
}
