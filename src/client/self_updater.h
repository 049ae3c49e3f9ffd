#pragma once

// The one design of both faces' self-updaters: shortly after start it asks
// the web service for the latest build of this system; when that is newer it
// downloads the package under a full-window overlay, checks and unpacks it
// into a staging folder (or takes the Windows installer package), starts the
// platform's apply script and quits. A failed check passes silently; a
// failure once the download began shows on the overlay, and the installed
// build runs on. Its steps:
//   self_updater.cpp           start, version check
//   self_updater_download.cpp  download, unpacking, the apply script, overlay, skip and failure
// ClientUpdater and EditorUpdater give the start tests, names and texts.

#include "client/update_environment.h"
#include "client/update_manifest.h"
#include "client/update_overlay.h"
#include "client/update_scripts.h"
#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/math/color.h"
#include "engine/platform/http_request.h"

#include <QPointer>
#include <QString>

class ClientSession;

// Everything in which the two faces differ but their start tests.
struct UpdaterFace {
  QString node_name;
  UpdateScriptInputs::Face script_face = UpdateScriptInputs::Face::CLIENT;
  QString running_build;
  QString api_face;         // "/api/<api_face>/latest?platform="
  QString update_dir_name;  // in the per-user data folder
  QString zip_name;
  QString log_prefix;
  bool log_to_console = false;
  // The Studio's updater chooses the installer before it looks at `files`.
  bool installer_before_files = false;
  // The Studio's check ends on an empty site address; the Client's request
  // then fails to start and says so in the log.
  bool ends_on_empty_site = false;
  engine::Color background;
  QString title;
  QString download_status;  // followed by the version and "…"
  QString apply_failure;
  QString skip_text;
  QString zip_exit_reason;
  QString msi_exit_reason;
};

class SelfUpdater : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* STAGE_DIR = "stage";
  static constexpr double HTTP_TIMEOUT = 15.0;
  static constexpr double DOWNLOAD_TIMEOUT = 900.0;
  static constexpr int DOWNLOAD_PIECE = 65536;
  static constexpr qint64 MIN_PACKAGE_BYTES = 1024;
  static constexpr qint64 MEBIBYTE = 1048576;
  static constexpr const char* INSTALLER_PATH = "/downloads/ZolvarSetup.msi";
  // The signer that the installer package's code signature must name.
  static constexpr const char* INSTALLER_PUBLISHER = "Zolvar";

  enum class State {
    NOT_ACTING,
    CHECKING_FIRST,
    CHECKING_SECOND,
    NO_UPDATE,
    DOWNLOADING,
    INSTALLING,
    UNPACKING,
    RESTARTING,
    QUITTING,
    FAILED,
    CLOSED,
  };

  ~SelfUpdater() override;

  // Replaces the process's environment; before the node enters the tree (tests).
  void set_environment(UpdateEnvironment env) { _env = std::move(env); _env_given = true; }
  const UpdateEnvironment& environment() const { return _env; }
  const UpdaterFace& face() const { return _face; }

  State state() const { return _state; }
  UpdateOverlay* overlay() const { return _overlay; }
  QString update_dir() const;
  QString package_path() const { return update_dir() + QLatin1Char('/') + _face.zip_name; }
  QString staging_path() const { return update_dir() + QLatin1Char('/') + QLatin1String(STAGE_DIR); }
  QString remote_version() const { return _remote_version; }

  void ready() override;
  void process(double delta) override;

protected:
  SelfUpdater(UpdaterFace face, ClientSession* session);

  // The face's start tests, then the scheduled version check.
  virtual void _start() = 0;
  // The base address, trimmed and with one trailing "/" cut; "" ends the check.
  virtual QString _site() const;
  // The remote build is not newer.
  virtual void _on_not_newer() {}
  // After `files` proved an object: false ends the check (the attempt guard).
  virtual bool _may_update(const UpdateManifest& manifest) { return true; }
  // The apply script or installer runs; the program quits next.
  virtual void _on_apply_started() {}

  void _log(const QString& text) const;
  bool _no_update_asked() const;
  void _schedule_check();

  // version check
  void _check_version();
  void _request_version(const QString& url);
  void _on_version_response(const engine::HttpRequest::Response& response, const QString& url);
  bool _windows_msi_install() const;

  // download and apply (self_updater_download.cpp)
  void _start_update(const QString& url, const QString& remote_version);
  void _on_download_response(const engine::HttpRequest::Response& response);
  engine::Task<> _finish_install();
  engine::Task<> _finish_archive();
  bool _extract_zip();
  bool _launch_updater();
  void _show_ui();
  void _set_status(const QString& text, const QString& detail);
  void _on_skip();
  void _update_failed(const QString& message);
  void _hide_ui();
  void _quit(const QString& exit_reason);

  UpdaterFace _face;
  QPointer<ClientSession> _session;
  UpdateEnvironment _env;
  bool _env_given = false;
  State _state = State::NOT_ACTING;
  QPointer<engine::HttpRequest> _request;
  QPointer<UpdateOverlay> _overlay;
  QString _remote_version;
  bool _use_msi = false;
  bool _downloading = false;
  bool _skipped = false;
};
