#pragma once

#include "client/chat_feed.h"
#include "client/chat_transport.h"

#include "shell/network_manager.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class ClientSession;

// What the game scene knows of a greeted player.
struct ChatPeer {
  QString nick;
  QVariantMap appearance;
};

// What the chat service is handed: the transport, the account, and the game
// scene's player records. Any missing piece is skipped.
struct ChatServices {
  std::shared_ptr<ChatTransport> transport;
  // The transport whose events the service follows (none: the events come by hand).
  QPointer<NetworkManager> events;
  // The account: muted state, logging of the own lines, the local look.
  std::function<bool()> muted;
  std::function<void(const QString& text, const QString& kind, const QString& to)> log_chat;
  std::function<QVariantMap()> account_appearance;
  // The game scene's record of a peer's player; none before its greeting.
  std::function<std::optional<ChatPeer>(int peer_id)> player_record;
  // The game scene's own look.
  std::function<QVariantMap()> local_appearance;
  // Seconds on the monotonic clock (the process clock unless replaced).
  std::function<double()> now;

  // The process's transport and the signed-in session.
  static ChatServices from(NetworkManager* network, ClientSession* session);
};

// The in-game chat and the game network's roster. Every line goes through the
// host, which cleans, rate-limits, filters and routes it.
class ClientChatService : public ChatFeed {
  Q_OBJECT
public:
  static constexpr double ROSTER_INTERVAL = 2.0;
  static constexpr double SPAM_WINDOW = 10.0;
  static constexpr int SPAM_MAX = 6;
  static constexpr double SPAM_MIN_GAP = 0.6;
  static constexpr double SPAM_REPEAT_SEC = 4.0;
  static constexpr double WARN_INTERVAL = 2.0;

  static inline const QString SERVER = QStringLiteral("Server");
  static inline const QString CHAT = QStringLiteral("Chat");
  static inline const QString MUTED_LINE = QStringLiteral("You are muted and cannot send messages.");
  static inline const QString SLOW_DOWN_LINE = QStringLiteral("Slow down — too many messages. Wait a second.");
  static inline const QString TOO_FAST_LINE = QStringLiteral("You are sending messages too fast.");
  static inline const QString USAGE_LINE = QStringLiteral("Usage: /w <nick> <message>");

  explicit ClientChatService(ChatServices services);
  ~ClientChatService() override;

  void setup(engine::Node* scene_root) override;
  void send(const QString& raw) override;
  void say(const QString& from, const QString& text, const QString& kind = QStringLiteral("system")) override;
  void say_all(const QString& text);
  void on_host_started(int port) override;
  void on_join_started(const QString& address, int port) override;
  void on_offline_started() override;
  void notify_join(int peer_id, const QString& nick) override;
  void notify_leave(int peer_id) override;
  void on_removed() override { publish_local_roster(); }
  void push_roster();
  void publish_local_roster();

  Roster players() const override { return _players; }
  int max_players() const override { return _max_players; }
  bool is_active() const { return _active; }

  static QString clean_text(const QString& raw);
  static QString clean_color(const QString& raw);

  QString nick_for(int peer_id) const;
  int peer_by_nick(const QString& nick) const;
  QString peer_shirt_color(int peer_id) const;
  int peer_rtt(int peer_id) const;

  // Transport events.
  void on_message(int sender, const QString& type, const QVariantMap& data);
  void on_connected();
  void on_server_gone();
  void on_connection_failed();

  void process(double delta) override;
  void exit_tree() override;

private:
  struct LastLine {
    QString text;
    double at = 0.0;
  };

  double _now() const;
  bool _window_allows(QList<double>& times);
  void _command(const QString& text);
  void _dispatch(const QString& text, const QString& to);
  void _host_relay(int sender, const QVariantMap& data);
  void _publish(const QVariantMap& line);
  void _accept(const QVariantMap& data);
  void _deliver_error(int peer, const QString& text);
  void _apply_roster(const QVariantMap& data);
  void _disconnect_events();
  std::optional<ChatPeer> _record(int peer_id) const;
  ChatTransport* _net() const { return _services.transport.get(); }

  ChatServices _services;
  QList<QMetaObject::Connection> _links;
  Roster _players;
  int _max_players = DEFAULT_MAX_PLAYERS;
  QList<double> _own_times;
  QHash<int, QList<double>> _peer_times;
  QHash<int, LastLine> _peer_last;
  double _last_warning = -100.0;
  double _roster_timer = 0.0;
  int _last_printed = -1;
  bool _active = false;
};
