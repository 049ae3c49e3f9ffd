#include "client/client_updater.h"

#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/platform/process.h"
#include "shell/crash_guard.h"

#include <QFile>
#include <QFileInfo>

UpdaterFace ClientUpdater::client_face() {
  UpdaterFace f;
  f.node_name = QString::fromLatin1(NODE_NAME);
  f.script_face = UpdateScriptInputs::Face::CLIENT;
  f.running_build = QString::fromLatin1(ClientSession::CLIENT_BUILD);
  f.api_face = QStringLiteral("client");
  f.update_dir_name = QString::fromLatin1(UPDATE_DIR);
  f.zip_name = QString::fromLatin1(ZIP_NAME);
  f.log_prefix = QStringLiteral("[update] ");
  f.log_to_console = false;
  f.installer_before_files = false;
  f.background = engine::Color(0.02f, 0.06f, 0.035f);
  f.title = QStringLiteral("Zolvar Client update");
  f.download_status = QStringLiteral("Downloading update ");
  f.apply_failure = QStringLiteral("Could not start the update helper. Close the client and run it again.");
  f.skip_text = QStringLiteral("Update skipped. The old client will be used.");
  f.zip_exit_reason = QStringLiteral("client ZIP update");
  f.msi_exit_reason = QStringLiteral("client MSI update");
  return f;
}

ClientUpdater::ClientUpdater(ClientSession* session) : SelfUpdater(client_face(), session) {}

QString ClientUpdater::attempt_path() const { return update_dir() + QLatin1Char('/') + QLatin1String(ATTEMPT_NAME); }

QString ClientUpdater::_read_attempt() const {
  const auto bytes = engine::read_file(attempt_path());
  return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

void ClientUpdater::_write_attempt(const QString& fingerprint) {
  engine::write_file_atomic(attempt_path(), fingerprint.toUtf8());
}

void ClientUpdater::_clear_attempt() { QFile::remove(attempt_path()); }

void ClientUpdater::_start() {
  if (_relaunch_through_linux_wrapper()) return;
  if (_no_update_asked()) return;
  if (!_session || !_session->client_mode) return;
  if (_session->is_forwarding()) return;
  // This program is its own engine: no engine executable runs it.
  _schedule_check();
}

bool ClientUpdater::_relaunch_through_linux_wrapper() {
  if (!_session || !_session->client_mode || _env.platform != UpdateScripts::Platform::LINUX) return false;
  if (_env.env(QString::fromLatin1(WRAPPER_ENV)) == QLatin1String("1")) return false;
  if (_env.arguments.contains(QString::fromLatin1(WRAPPER_MARK))) return false;
  const QString exe = _env.executable_path;
  if (!exe.endsWith(QLatin1String(".bin"))) return false;
  const QString wrapper = exe.left(exe.size() - 4) + QStringLiteral(".x86_64");
  if (!QFileInfo(wrapper).isFile()) return false;
  engine::Process::run(QStringLiteral("/bin/chmod"), {QStringLiteral("+x"), wrapper});
  const qint64 pid =
      engine::Process::start_detached(wrapper, _env.forward_args() << QString::fromLatin1(WRAPPER_MARK));
  if (pid <= 0) return false;
  engine::print(QStringLiteral("🎮 Relaunching through the Linux wrapper: ") + wrapper);
  _state = State::QUITTING;
  CrashGuard::expect_exit(QString::fromLatin1(WRAPPER_EXIT_REASON));
  if (_env.quit) _env.quit();
  return true;
}

bool ClientUpdater::_may_update(const UpdateManifest& manifest) {
  const QString fingerprint = manifest.fingerprint();
  if (_read_attempt() == fingerprint) {
    _log(QStringLiteral("update to %1 already attempted, local build is still %2; skipping to avoid a loop")
             .arg(manifest.version, _face.running_build));
    return false;
  }
  _fingerprint = fingerprint;
  return true;
}
