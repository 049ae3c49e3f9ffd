// The package's way from the download to the apply script, and the overlay.

#include "client/self_updater.h"

#include "client/update_package.h"
#include "client/update_signature.h"
#include "engine/core/file_util.h"
#include "engine/core/resources.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/process.h"
#include "shell/crash_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Integer division drops the remainder, so anything below one full unit shows as 0.
QString mebibytes(qint64 bytes) { return QString::number(bytes / SelfUpdater::MEBIBYTE); }

}  // namespace

// Clears what an earlier attempt left on disk, shows the overlay and starts one request. From here
// two paths run side by side: process() polls the request for progress, and its finished signal
// leads to _on_download_response().
void SelfUpdater::_start_update(const QString& url, const QString& remote_version) {
  _remote_version = remote_version;
  _log(QStringLiteral("download ") + url + QStringLiteral(" -> ") + remote_version);
  QDir().mkpath(update_dir());
  // unpack() adds files without emptying the folder, so leftovers would mix with the new version,
  // and an old bundle could satisfy the "*.app" test in _launch_updater().
  QDir(staging_path()).removeRecursively();
  QFile::remove(package_path());

  _state = State::DOWNLOADING;
  _show_ui();
  _set_status(_face.download_status + remote_version + QStringLiteral("…"), QStringLiteral("Starting…"));

  if (_request) _request->deleteLater();
  _request = new engine::HttpRequest(this);
  _request->set_timeout(DOWNLOAD_TIMEOUT);
  _request->set_header("Accept", "application/zip");
  _request->set_redirects(engine::HttpRequest::Redirects::Follow);
  _request->set_download_file(package_path());
  _request->set_download_chunk_size(DOWNLOAD_PIECE);
  connect(_request, &engine::HttpRequest::finished, this, &SelfUpdater::_on_download_response);
  // A request that never started is handled here. _downloading is still unset at this point, so
  // process() does not poll it.
  if (!_request->get(QUrl(url))) {
    const int error = int(_request->start_error());
    _request->deleteLater();
    _update_failed(QStringLiteral("Could not start the download (error %1).").arg(error));
    return;
  }
  _downloading = true;
  set_process(true);
}

// The overlay follows the main window before the download test, so it keeps doing so while
// unpacking and after a failure, until _hide_ui() stops the processing.
void SelfUpdater::process(double) {
  if (_overlay) _overlay->follow_main_window();
  if (!_downloading || !_request || !_overlay) return;
  const qint64 received = _request->bytes_received();
  const qint64 total = _request->bytes_total();
  // With no positive total there is no ratio to show: the bar keeps its value and only the
  // received amount is written. With a total, 30 of 120 bytes gives 25 percent.
  if (total > 0) {
    _overlay->set_progress(int(std::clamp(double(received) / double(total) * 100.0, 0.0, 100.0)));
    _overlay->set_detail(QStringLiteral("%1 / %2 MB").arg(mebibytes(received), mebibytes(total)));
  } else {
    _overlay->set_detail(QStringLiteral("%1 MB").arg(mebibytes(received)));
  }
}

void SelfUpdater::_on_download_response(const engine::HttpRequest::Response& r) {
  // A skip or a failure has already ended the download and said so.
  if (_skipped || _state != State::DOWNLOADING) return;
  _downloading = false;
  if (_request) _request->deleteLater();
  if (r.result != engine::HttpRequest::Result::Ok || r.status != 200) {
    _update_failed(QStringLiteral("The update download failed (HTTP %1).").arg(r.status));
    return;
  }
  // Status 200 does not prove that a package reached the disk, so the file must exist and have a
  // minimum size before either install path touches it.
  if (!QFileInfo::exists(package_path()) || QFileInfo(package_path()).size() < MIN_PACKAGE_BYTES) {
    _update_failed(QStringLiteral("The downloaded update archive is empty."));
    return;
  }
  // Polling has stopped and may have missed the last bytes, so the bar is filled by hand.
  _overlay->set_progress(100);
  if (_use_msi) {
    _finish_install();
  } else {
    _finish_archive();
  }
}

// Hands the downloaded installer to the apply script without unpacking it. The wait for a frame
// gives the status text a chance to appear, and a skip can arrive during it, hence the check of
// _skipped afterwards.
engine::Task<> SelfUpdater::_finish_install() {
  // The installer's code signature is checked by the installer script
  // (through the system) before the installer runs.
  _state = State::INSTALLING;
  _set_status(QStringLiteral("Installing update…"), QStringLiteral("Windows may ask for permission"));
  co_await tree()->next_frame(this);
  if (_skipped) co_return;
  if (!_launch_updater()) {
    _update_failed(QStringLiteral("Could not start the MSI installer. Install ZolvarSetup.msi manually."));
    co_return;
  }
  // Reached only when the script's process has started. A failed start leaves the program running
  // with the error on the overlay.
  _on_apply_started();
  _quit(_face.msi_exit_reason);
}

// Unpacks, then launches the script, with a frame between the steps so that each status can be
// seen. Every wait is followed by a check of _skipped, since the button stays usable meanwhile.
engine::Task<> SelfUpdater::_finish_archive() {
  _state = State::UNPACKING;
  _set_status(QStringLiteral("Unpacking update…"), QString());
  co_await tree()->next_frame(this);
  if (_skipped) co_return;
  // _extract_zip() has already logged and shown its failure, so a second message here would
  // overwrite the specific one.
  if (!_extract_zip()) co_return;
  _state = State::RESTARTING;
  _set_status(QStringLiteral("Restarting with the new version…"), QString());
  co_await tree()->next_frame(this);
  // The last point at which a skip takes effect: nothing below waits, so no button press can come
  // between the launch and the quit.
  if (_skipped) co_return;
  if (!_launch_updater()) {
    _update_failed(_face.apply_failure);
    co_return;
  }
  _on_apply_started();
  _quit(_face.zip_exit_reason);
}

// Ties the archive to the announced version and to the running build, then translates the outcome:
// the detailed reason goes to the log, a short sentence to the overlay. On false the update is
// already in the failed state.
bool SelfUpdater::_extract_zip() {
  UpdatePackage::Expectation expect;
  expect.version = _remote_version;
  expect.running_build = _face.running_build;
  expect.public_key = engine::Resources::read(UpdateSignature::PUBLIC_KEY_RESOURCE).value_or(QByteArray());
  const UpdatePackage::Result r = UpdatePackage::unpack(package_path(), staging_path(), expect);
  switch (r.outcome) {
    case UpdatePackage::Outcome::UNPACKED:
      _log(QStringLiteral("unpacked %1 files").arg(r.files));
      return true;
    case UpdatePackage::Outcome::CANNOT_OPEN:
      _log(QStringLiteral("archive: ") + r.reason);
      _update_failed(QStringLiteral("Could not open the update archive."));
      return false;
    case UpdatePackage::Outcome::FAILED_VERIFICATION:
      _log(QStringLiteral("verification: ") + r.reason);
      _update_failed(QStringLiteral("The update failed verification."));
      return false;
    case UpdatePackage::Outcome::CANNOT_WRITE:
      _log(QStringLiteral("unpacking: ") + r.reason);
      _update_failed(QStringLiteral("Could not write the unpacked update."));
      return false;
  }
  // Each enumerator returns inside the switch, so this only catches a value outside the enum and
  // counts it as a failure.
  return false;
}

// Writes the apply script into the update folder and starts it. True means only that the process
// started, not that the update was applied. Failures are returned without a message, because the
// two callers word them differently.
bool SelfUpdater::_launch_updater() {
  if (!_env.platform) return false;
  const UpdateScripts::Platform platform = *_env.platform;
  if (platform == UpdateScripts::Platform::MACOS) {
    const QStringList bundles = QDir(staging_path()).entryList({QStringLiteral("*.app")}, QDir::Dirs | QDir::NoDotAndDotDot);
    // Without an unpacked bundle there is no new version to put in place, so the script is not
    // even written.
    if (bundles.isEmpty()) return false;
  }
  UpdateScriptInputs in;
  in.face = _face.script_face;
  in.update_dir = update_dir();
  in.staging_dir = staging_path();
  in.package_path = package_path();
  in.running_executable = _env.executable_path;
  in.pid = _env.pid;
  in.arguments = _env.forward_args();
  in.publisher = QString::fromLatin1(INSTALLER_PUBLISHER);
  const UpdateScripts::ApplyScript script = UpdateScripts(in).apply_script(platform, _env.install_dir(), _use_msi);
  if (script.bytes.isEmpty()) return false;
  const QString path = update_dir() + QLatin1Char('/') + script.file_name;
  if (!engine::write_file_atomic(path, script.bytes)) return false;
  const bool windows = platform == UpdateScripts::Platform::WINDOWS;
  // The script has to outlive this program, which quits right after, so it is started detached.
  // "-File" takes the next argument as the script, so the path must follow it directly. Elsewhere
  // the path is an argument to sh, so the file needs no execute permission.
  const qint64 pid =
      windows ? engine::Process::start_detached(QStringLiteral("powershell.exe"),
                                                {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                                                 QStringLiteral("Bypass"), QStringLiteral("-File"), path})
              : engine::Process::start_detached(QStringLiteral("/bin/sh"), {path});
  return pid > 0;
}

// The state changes first so that _on_skip() ignores presses during shutdown, and the exit is
// announced to CrashGuard before it is requested.
void SelfUpdater::_quit(const QString& exit_reason) {
  _state = State::QUITTING;
  CrashGuard::expect_exit(exit_reason);
  if (_env.quit) _env.quit();
}

// The overlay is created on first use and kept, so the button is connected once however often the
// screen is shown.
void SelfUpdater::_show_ui() {
  if (!_overlay) {
    _overlay = new UpdateOverlay(_face.title, _face.background);
    connect(_overlay, &UpdateOverlay::button_pressed, this, &SelfUpdater::_on_skip);
  }
  _overlay->show();
}

void SelfUpdater::_set_status(const QString& text, const QString& detail) {
  if (_overlay) _overlay->set_status(text, detail);
}

// One button with two meanings: during an update it abandons the attempt, and after a failure it
// closes the screen. A skip goes through the failure path, so a second press is needed to close.
void SelfUpdater::_on_skip() {
  if (_state == State::FAILED) {
    _hide_ui();
    return;
  }
  if (_state == State::QUITTING || _state == State::CLOSED) return;
  // This flag is what the waiting coroutines test when they resume.
  _skipped = true;
  _update_failed(_face.skip_text);
}

void SelfUpdater::_update_failed(const QString& message) {
  _log(QStringLiteral("failed: ") + message);
  _downloading = false;
  // Set before cancel(), so that a finished signal arriving because of it is dropped by
  // _on_download_response().
  _state = State::FAILED;
  if (_request && _request->is_running()) _request->cancel();
  if (!_overlay) _show_ui();
  // Keeps the current detail line, so the last received amount stays visible under the error.
  _overlay->set_status(message, _overlay->detail());
  _overlay->set_progress(0);
  _overlay->set_button_text(QStringLiteral("Continue without updating"));
}

void SelfUpdater::_hide_ui() {
  _state = State::CLOSED;
  set_process(false);
  if (_overlay) _overlay->hide();
}
