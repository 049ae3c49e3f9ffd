#pragma once

// The process-wide client session service: one node named "ClientSession"
// directly under the root, made by main() before the first scene, in both
// faces, and handed to the scenes that use it.
// Its operations are spread over several units by concern:
//   client_session.cpp            start-up order, shutdown
//   client_session_config.cpp     client.cfg, the bearer token, command line, environment
//   client_session_log.cpp        client log, masking of sign-in codes
//   client_session_telemetry.cpp  usage identity, usage events, account posts
//   client_session_links.cpp      game links and their validation
//   client_session_ipc.cpp        the single-instance channel
//   client_session_account.cpp    the signed-in account and the player's look
//   client_session_cosmetics.cpp  the custom cosmetics catalog and its files
//   client_session_requests.cpp   the one web request of the hosted session at a time
//   client_session_hosting.cpp    listing, heartbeat, take-over and end of a hosted game
//   client_session_relay.cpp      the router's port and the relay proxy of a hosted game
//   client_session_join.cpp       session codes to addresses; presence

#include "client/account_records.h"
#include "client/relay_proxy.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/http_request.h"
#include "shell/network_manager.h"
#include "shell/start_session.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>

class PortMapper;

// Offered by a scene that can leave a running game for the Client menu
// (the game scene); the single-instance channel calls it for a new link.
class LeavesToMenu {
public:
  virtual ~LeavesToMenu() = default;
  virtual void leave_to_menu(bool stop_session) = 0;
};

class ClientSession : public engine::Node, public StartSession {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "ClientSession";
  static constexpr const char* CONFIG_PATH = "client.cfg";
  static constexpr const char* SECTION = "client";
  static constexpr const char* DEFAULT_SITE = "https://zolvar.example";
  static constexpr const char* DEFAULT_IP = "127.0.0.1";
  static constexpr int DEFAULT_PORT = 4242;
  static constexpr const char* CLIENT_BUILD = "0.7 client-b202";
  static constexpr qint64 LOG_MAX_BYTES = 262144;
  static constexpr const char* LOG_PATH = "client.log";
  static constexpr const char* METRICS_ID_PATH = "metrics_id.txt";
  static constexpr double METRICS_HEARTBEAT_SEC = 60.0;
  static constexpr int IPC_PORT = 47321;
  static constexpr const char* IPC_HOST = "127.0.0.1";
  static constexpr const char* IPC_BANNER = "ZOLVAR_IPC 1\n";
  // The receiver's answer to a link it took; the sender quits only on it.
  static constexpr const char* IPC_ACK = "ZOLVAR_IPC OK\n";
  static constexpr int FORWARD_TIMEOUT_MS = 4000;
  // Each connection is read on its own; one silent this long is closed, and
  // beyond this many at once new ones are closed (never one mid-line).
  static constexpr int IPC_IDLE_TIMEOUT_MS = 4000;
  static constexpr int IPC_MAX_CONNECTIONS = 16;
  // Longest line the channel accepts; a link is far shorter.
  static constexpr int IPC_MAX_LINE = 2048;
  // Where the bearer token lives in the credential store.
  static constexpr const char* CREDENTIAL_SERVICE = "Zolvar Client";
  static constexpr const char* CREDENTIAL_ACCOUNT = "bearer_token";
  static constexpr const char* SIGN_IN_CODE_MASK = "********";

  ClientSession();
  ~ClientSession() override;

  // --- launch state
  bool client_mode = false;
  // Started by the Studio's Play Game: leaving the game ends the program.
  bool playtest = false;
  QString mode = QStringLiteral("offline");
  QString host_ip = QString::fromLatin1(DEFAULT_IP);
  int port = DEFAULT_PORT;
  QString world_path;
  QString site_url = QString::fromLatin1(DEFAULT_SITE);
  QString token;
  QString username;
  QString role;
  QString skin_color = QString::fromLatin1(AppearanceRecord::DEFAULT_SKIN);
  QString shirt_color = QString::fromLatin1(AppearanceRecord::DEFAULT_SHIRT);
  QString face = QString::fromLatin1(AppearanceRecord::DEFAULT_FACE);
  QString worn_shirt;
  QVariantMap accessories;
  bool muted = false;
  QString pending_game_id;
  QString pending_code;
  QString pending_join_code;
  QString current_game_id;
  QString current_game_name;
  QString session_code;
  QString joined_session_code;
  QString join_fallback_host;
  int join_fallback_port = 0;
  QString relay_host;
  int relay_port = 0;
  QString relay_token;
  bool relay_active = false;
  bool upnp_open = false;
  QString upnp_message;
  QString metrics_id;
  CosmeticCatalog custom_catalog;

  // --- account and look (client_session_account.cpp)
  // Signed in: token and user name both held.
  bool is_signed_in() const { return !token.isEmpty() && !username.isEmpty(); }
  // The user name, "Player" without one.
  QString display_nick() const;
  // The name sent to other players: display_nick() trimmed and cut to
  // CHAT_NICK_MAX characters, "Player" when that leaves nothing.
  QString net_nick() const;
  // The local look.
  AppearanceRecord look() const;
  // The local look as it travels: skin, shirt, face, worn shirt and a copy of the accessories.
  QVariantMap appearance() const { return look().to_map(); }
  // A sign-in answer: takes the token (keeps the current one without it),
  // applies the account when there is one, saves.
  void apply_login(const LoginReply& reply);
  void apply_login(const QVariantMap& data) { apply_login(LoginReply::from_map(data)); }
  // An account answer: copies the keys it has, saves, loads the catalog while
  // it is empty, then emits appearance_changed.
  void apply_profile(const UserProfile& user);
  void apply_profile(const QVariantMap& user) { apply_profile(UserProfile::from_map(user)); }
  // Forgets the account and the worn items, saves, emits appearance_changed.
  void sign_out();
  // Asks the site to end the token (the caller forgets it afterwards).
  void revoke_sign_in();

  // --- custom cosmetics (client_session_cosmetics.cpp)
  static constexpr const char* CUSTOM_COSMETICS_DIR = "custom_cosmetics";
  static constexpr double CATALOG_TIMEOUT_SEC = 15.0;
  static constexpr double DOWNLOAD_TIMEOUT_SEC = 45.0;
  // Fetches the catalog from the web service (no token); failures are silent.
  void load_custom_cosmetics();
  std::optional<CosmeticItem> custom_cosmetic(const QString& id) const;
  // The local file of a custom cosmetic when it is there; otherwise "" after
  // starting its download. "" for an unknown id too.
  QString ensure_custom_asset(const QString& id);
  // Downloads one cosmetic's file (once at a time per id).
  void request_custom_asset(const QString& id);
  // Where the file of a catalog entry lives; "" when the id or the extension
  // cannot name a file.
  QString custom_asset_path(const QString& id) const;
  bool is_downloading(const QString& id) const { return _custom_downloads.contains(id); }

  // --- hosted and joined web sessions (client_session_hosting.cpp, _relay.cpp, _join.cpp)
  static constexpr double SESSION_REQUEST_TIMEOUT_SEC = 10.0;
  static constexpr double SESSION_HEARTBEAT_SEC = 20.0;
  static constexpr double PRESENCE_SEC = 30.0;
  static constexpr int UPNP_DISCOVERY_MS = 600;
  static constexpr int UPNP_TTL = 2;
  static constexpr const char* UPNP_DESCRIPTION = "Zolvar";
  // Lists the game hosted on this port: session_ready or session_failed, no
  // answer when not signed in or the port is outside 1..65535.
  void announce_session(int port_value);
  // join_resolved or join_failed.
  void resolve_join(const QString& code);
  // takeover_ready or takeover_failed. A web service that answers that the
  // host still counts as online, with a time to wait, is asked again after
  // it, for up to TAKEOVER_PATIENCE_SEC in all.
  void takeover_session(const QString& code, int local_port);
  static constexpr double TAKEOVER_PATIENCE_SEC = 75.0;
  // Ends the hosted session; it stays listed while guests may take it over.
  void stop_session(bool remove = true);
  void clear_joined_session();
  // One beat of the heartbeat timer: keeps the hosted session listed.
  void send_heartbeat();
  // Tells the web service which session the player is in (signed in, in the tree).
  void post_presence();
  // The transport whose host role and peers the session reports.
  // Also tells the listing of a hosted session soon when a player comes or goes.
  void set_transport(NetworkManager* transport);
  static constexpr double COUNT_REPORT_DELAY_SEC = 1.0;
  // Replaces the UPnP router access (tests).
  void set_port_mapper(std::unique_ptr<PortMapper> mapper);
  int session_port() const { return _session_port; }
  // The kind of the web request in flight, "" when none.
  QString session_request() const { return _session_http ? _session_request : QString(); }
  RelayProxy* relay_proxy() const { return _relay_proxy; }
  // The UDP port this process opened on the router, 0 when none.
  int mapped_port() const { return _mapped_port; }

  // --- configuration (client_session_config.cpp)
  void load_config();
  void save_config();
  QString config_path() const;
  // The command line in processing order: before "--", then after it.
  QStringList arguments() const { return _args; }
  // Applies the command-line table to the fields (start-up step 5).
  void apply_command_line(const QStringList& args);
  // The saved token is still being read from the credential store.
  bool is_token_pending() const { return _token_pending; }
  bool register_play_requested() const { return _register_play; }

  // --- client log (client_session_log.cpp)
  void write_log(const QString& text) override;
  QString log_path() const override;
  // Every game link in the text with its play-link sign-in code masked.
  static QString mask_secrets(const QString& text);

  // --- telemetry (client_session_telemetry.cpp)
  void send_metric(const QString& event_name, const QVariantMap& extra = QVariantMap()) override;
  void log_chat(const QString& text, const QString& kind, const QString& to);
  void log_play(const QString& game_id, const QString& game_name);
  bool metrics_allowed() const;
  // Loads or makes the usage identity (metrics_id).
  QString ensure_metrics_id();

  // --- game links (client_session_links.cpp)
  void _parse_play_link(const QString& uri);
  static bool is_valid_game_id(const QString& value);
  static bool is_valid_sign_in_code(const QString& value);
  static bool is_valid_session_code(const QString& value);

  // --- single-instance channel (client_session_ipc.cpp)
  bool is_forwarding() const override { return _forwarding; }
  void when_forward_fails(QObject* context, std::function<void()> then) override;
  bool is_ipc_listening() const { return _ipc_server != nullptr; }
  int ipc_listen_port() const { return _ipc_server ? int(_ipc_server->serverPort()) : 0; }
  // Tests use another port than the fixed one; set before the node enters the tree.
  void set_ipc_port(int p) { _ipc_port = p; }
  int ipc_port() const { return _ipc_port; }
  void set_ipc_idle_timeout_ms(int ms) { _ipc_idle_timeout_ms = ms; }
  // Skips the game-link registration at start-up (tests).
  void set_link_registration_enabled(bool on) { _registration_enabled = on; }

  // The face choice over this session's fields (FaceChoice).
  QString chosen_scene(const QStringList& args) const override;

  void ready() override;
  void process(double delta) override;

Q_SIGNALS:
  // The local look changed (a profile, a catalog with entries, a downloaded
  // file); avatars apply it again.
  void appearance_changed();
  // A custom cosmetic's file arrived; remote players apply their last look again.
  void custom_asset_ready(const QString& id);
  void forward_failed();
  // The saved token arrived from the credential store (or none was there).
  void token_loaded();
  void session_ready(const QString& code);
  void session_failed(const QString& message);
  void join_resolved(const QString& host, int port, const QString& game_id, const QString& game_name);
  void join_failed(const QString& message);
  void takeover_ready(const QString& code);
  void takeover_failed(const QString& message);

private:
  // start-up pieces
  void _start_usage_reporting();
  void _load_token_from_store();
  bool _site_acceptable(const QString& url) const;
  QString _base_url() const;
  void _post_account(const QString& path, const QVariantMap& body);
  // custom cosmetics
  QString _site_base() const;
  QUrl _cosmetic_file_url(const CosmeticItem& item) const;
  void _on_catalog(const QByteArray& body);
  void _request_look_assets();
  // single-instance channel
  void _setup_ipc();
  QString _link_to_forward() const;
  void _poll_forwarding();
  void _poll_listening();
  void _fail_forwarding(const QString& reason);
  void _handle_ipc_command(const QString& line);
  void _raise_window();
  void _update_processing();
  // hosted sessions
  using SessionReply = std::function<void(const QVariantMap& body)>;
  void _make_session_timers();
  void _session_send(const QString& kind, const QByteArray& method, const QString& path,
                     const std::optional<QVariantMap>& body, SessionReply on_success);
  void _on_session_answer(const QString& kind, const engine::HttpRequest::Response& r, const SessionReply& on_success);
  void _session_failure(const QString& kind, const QString& message);
  void _publish();
  void _report_count_soon();
  void _send_takeover(const QString& code, int local_port);
  bool _takeover_later(const QVariantMap& refusal);
  void _open_router_port();
  void _close_router_port();
  void _start_relay();
  void _stop_relay();
  int _connected_peers() const;

  QStringList _args;
  bool _register_play = false;
  bool _headless_arg = false;
  bool _token_pending = false;
  bool _token_restored = false;  // the store held the saved sign-in
  bool _registration_enabled = true;
  bool _usage_started = false;
  bool _ipc_disabled = false;
  int _ipc_port = IPC_PORT;
  QPointer<QTcpServer> _ipc_server;
  struct IpcConnection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    qint64 last_heard_ms = 0;
  };
  std::vector<IpcConnection> _ipc_connections;
  int _ipc_idle_timeout_ms = IPC_IDLE_TIMEOUT_MS;
  bool _forwarding = false;
  QPointer<QTcpSocket> _forward_peer;
  QString _forward_payload;
  qint64 _forward_deadline = 0;
  bool _forward_ack = false;   // the banner was seen and the link sent
  QString _forward_buffer;
  engine::TimerHandle _usage_timer;
  engine::TimerHandle _heartbeat_timer;
  engine::TimerHandle _count_timer;
  engine::TimerHandle _takeover_timer;
  double _takeover_waited = 0.0;
  QString _takeover_code;
  engine::TimerHandle _presence_timer;
  QPointer<engine::HttpRequest> _session_http;
  QString _session_request;
  int _session_port = 0;
  QPointer<RelayProxy> _relay_proxy;
  QPointer<NetworkManager> _transport;
  std::unique_ptr<PortMapper> _port_mapper;
  int _mapped_port = 0;
  QSet<QString> _custom_downloads;
  QPointer<engine::HttpRequest> _catalog_request;
};
