#pragma once

#include "client/self_updater.h"

// The Client's self-updater. Acts in client mode only; relaunches a Linux
// installation through its wrapper at start, and keeps an attempt file so
// that an update that did not take is not fetched again and again.
class ClientUpdater : public SelfUpdater {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "ClientUpdater";
  static constexpr const char* UPDATE_DIR = "update";
  static constexpr const char* ZIP_NAME = "client.zip";
  static constexpr const char* ATTEMPT_NAME = "attempt.txt";
  static constexpr const char* WRAPPER_MARK = "--zv-wrapper=1";
  static constexpr const char* WRAPPER_ENV = "ZOLVAR_B27_LAUNCHER";
  static constexpr const char* WRAPPER_EXIT_REASON = "Linux wrapper relaunch";

  // The session may be null: then the updater does nothing.
  explicit ClientUpdater(ClientSession* session);

  static UpdaterFace client_face();
  QString attempt_path() const;

  QString _read_attempt() const;
  void _write_attempt(const QString& fingerprint);
  void _clear_attempt();

protected:
  void _start() override;
  void _on_not_newer() override { _clear_attempt(); }
  bool _may_update(const UpdateManifest& manifest) override;
  void _on_apply_started() override { _write_attempt(_fingerprint); }

private:
  // True when the process is quitting for the wrapper.
  bool _relaunch_through_linux_wrapper();

  QString _fingerprint;
};
