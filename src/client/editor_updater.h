#pragma once

#include "client/self_updater.h"

// The Studio's self-updater: acts outside client mode, also without a
// client session, against the session's site or else its own address.
class EditorUpdater : public SelfUpdater {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "EditorUpdater";
  static constexpr const char* EDITOR_BUILD = "0.3 editor-b181";
  static constexpr const char* UPDATE_DIR = "update_editor";
  static constexpr const char* ZIP_NAME = "editor.zip";
  // The web site asked when no client session names one.
  static constexpr const char* DEFAULT_SITE = "https://zolvar.example";

  // Asks `built_in_site` unless the session names a site.
  explicit EditorUpdater(ClientSession* session, const QString& built_in_site = QString::fromLatin1(DEFAULT_SITE));

  static UpdaterFace editor_face();

protected:
  void _start() override;
  QString _site() const override;

private:
  QString _built_in_site;
};
