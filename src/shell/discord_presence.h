#pragma once

// The process-wide rich-presence service, made before any scene: shows in the
// desktop chat application what the user is doing (the Client's menu, editing
// in the Studio, playing). Best effort and silent; the user's switch is the
// preference "discord_presence".

#include "engine/core/node.h"
#include "shell/presence_activity.h"
#include "shell/rich_presence_client.h"

#include <QPointer>
#include <QString>
#include <functional>


class DiscordPresence : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "DiscordPresence";
  // Build settings: the application ids are digits (set at configure time).
  static const char* const APP_ID;
  static const char* const STUDIO_APP_ID;
  static constexpr const char* LARGE_TEXT = "Zolvar";
  static constexpr const char* LARGE_IMAGE = "";
  static constexpr int MAX_TEXT = PresenceActivity::MAX_TEXT;

  using ClientFactory = std::function<RichPresenceClient*(const QString& app_id)>;
  // Without a factory the shipped client is made; without a display check the
  // tree's headless flag decides.
  explicit DiscordPresence(ClientFactory make_client = {}, std::function<bool()> has_display = {});

  bool is_available() const;
  void start();
  void start_studio();
  void apply_settings();
  void set_menu();
  void set_studio(const QString& project_name = QString());
  void set_playing(const QString& title = QString(), const QString& mode = QString(), int players = -1);
  void clear();
  void shutdown();

  RichPresenceClient* client() const { return _client; }
  const PresenceActivity& desired() const { return _desired; }
  qint64 play_start() const { return _play_start; }
  bool is_blocked() const { return _blocked; }

private:
  void _start(const QString& app_id, bool for_studio);
  void _push();
  void _set_desired(PresenceActivity activity);

  ClientFactory _make_client;
  std::function<bool()> _has_display;
  QPointer<RichPresenceClient> _client;
  PresenceActivity _desired;
  QString _sent_key;
  qint64 _play_start = 0;
  QString _app_id;
  bool _for_studio = false;
  qint64 _created_at = 0;
  bool _blocked = false;
};
