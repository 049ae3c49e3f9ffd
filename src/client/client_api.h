#pragma once

// The player application's client for the web service: one request at a time
// (a new call silently drops the one in flight), each kind answered by its own
// pair of signals. Holds no account: callers pass the base address and the
// bearer token.

#include "engine/core/node.h"
#include "engine/platform/http_request.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class ClientApi : public engine::Node {
  Q_OBJECT
public:
  static constexpr double TIMEOUT_SEC = 10.0;
  static constexpr double WORLD_TIMEOUT_SEC = 120.0;
  // A world file is read into memory before it is checked; the site keeps them under 32 MiB.
  static constexpr qint64 WORLD_BODY_LIMIT = 48LL * 1024 * 1024;
  static constexpr const char* UPLOADS_PREFIX = "/uploads/";

  enum class Kind { None, Login, Profile, Game, Search, Home, World, Action };

  explicit ClientApi(const QString& name = QStringLiteral("ClientApi"));
  ~ClientApi() override;

  void login(const QString& base_url, const QString& username, const QString& password);
  // Redeems a game link's one-time sign-in code; answered like login.
  void handshake(const QString& base_url, const QString& code);
  void fetch_profile(const QString& base_url, const QString& token);
  void fetch_game(const QString& base_url, const QString& game_id, const QString& token = QString());
  void search_games(const QString& base_url, const QString& query, const QString& token = QString());
  void fetch_home(const QString& base_url, const QString& token);
  void report_player(const QString& base_url, const QString& token, const QString& username, const QString& reason);
  // Fetches a world file under "/uploads/" of the site and, once it holds a
  // block list, puts it at dest_path (an earlier file stays on any failure).
  void download_world(const QString& base_url, const QString& file_url, const QString& dest_path);
  // Drops the request in flight; nothing answers it.
  void cancel();

  Kind kind() const { return _kind; }
  // The HTTP status of the last answer (0 when none arrived).
  int last_status() const { return _last_status; }
  bool is_busy() const { return _kind != Kind::None; }

  // The base address without blanks around it or trailing slashes, then the path.
  static QString request_address(const QString& base_url, const QString& path);
  // Keeps ASCII letters, digits, "-", "_", ".", "~"; every other UTF-8 byte becomes "%XX".
  static QString percent_encode(const QString& text);

Q_SIGNALS:
  void login_succeeded(const QVariantMap& data);
  void login_failed(const QString& text);
  void profile_loaded(const QVariantMap& data);
  void profile_failed(const QString& text);
  void game_loaded(const QVariantMap& game);
  void game_failed(const QString& text);
  void games_found(const QVariantList& rows);
  void games_failed(const QString& text);
  void home_loaded(const QVariantMap& data);
  void home_failed(const QString& text);
  void world_downloaded(const QString& path);
  void world_failed(const QString& text);
  void action_done(const QString& message);
  void action_failed(const QString& text);

private:
  struct Call {
    Kind kind = Kind::None;
    QByteArray method = "GET";
    QString address;
    QByteArray body;
    bool json_body = false;
    bool secret_body = false;
    bool accept_json = true;
    QString token;
    double timeout = TIMEOUT_SEC;
    qint64 body_limit = 0;  // 0: the request's default
  };
  void _start(const Call& call);
  void _drop_request();
  void _fail(Kind kind, const QString& text);
  void _finish_ok();
  void _on_finished(const engine::HttpRequest::Response& response);
  void _on_world(const engine::HttpRequest::Response& response);

  Kind _kind = Kind::None;
  QPointer<engine::HttpRequest> _request;
  QString _world_dest;
  int _last_status = 0;
};
