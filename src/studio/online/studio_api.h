#pragma once

// The Studio's client for the web service. It holds the signed-in account
// (studio.cfg, the token in the credential store) and the drafts memory
// (studio_drafts.cfg), and runs any number of requests at once, each answered
// through the signals of its kind.
//
//   studio_api.cpp           account, configuration, request start and completion
//   studio_api_ops.cpp       the web operations: addresses, forms, bodies
//   studio_api_replies.cpp   how each kind reads its answer, failure routing
//   studio_api_download.cpp  a game's world into the projects folder
//   studio_api_drafts.cpp    the drafts memory

#include "engine/core/node.h"
#include "engine/platform/http_request.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class MultipartBody;

class StudioApi : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* CONFIG_PATH = "studio.cfg";
  static constexpr const char* SECTION = "studio";
  static constexpr const char* DRAFTS_PATH = "studio_drafts.cfg";
  static constexpr const char* DEFAULT_SITE = "https://zolvar.example";
  static constexpr double REQUEST_TIMEOUT = 20.0;
  static constexpr double UPLOAD_TIMEOUT = 180.0;
  // Where the bearer token lives in the credential store.
  static constexpr const char* CREDENTIAL_SERVICE = "Zolvar Studio";
  static constexpr const char* CREDENTIAL_ACCOUNT = "bearer_token";

  enum class Kind {
    AuthStart,
    AuthPoll,
    Profile,
    Games,
    Submit,
    Cosmetic,
    Edit,
    Draft,
    Delete,
    TeamContacts,
    TeamSessions,
    TeamCreate,
    TeamResolve,
    TeamHeartbeat,
    TeamDelete,
    TeamVerify,
    Download,
  };
  // "auth_start", "auth_poll", … as the kinds are named.
  static QString kind_name(Kind kind);

  explicit StudioApi(const QString& name = QStringLiteral("StudioApi"));
  ~StudioApi() override;

  // Account state.
  QString site_url = QString::fromLatin1(DEFAULT_SITE);
  QString token;
  QString username;
  QString role;
  bool blacklisted = false;
  bool publish_whitelist = false;
  bool email_verified = false;

  // Account operations.
  void load_config();
  void save_config();
  bool is_logged_in() const { return !token.isEmpty(); }
  void apply_login(const QVariantMap& data);
  // Forgets the account here (also when the site has refused the token).
  void logout();
  // The account's Log Out: the site ends the token too, then it is forgotten.
  void sign_out();
  bool can_publish() const { return is_logged_in() && (!blacklisted || publish_whitelist); }
  // The stored token is still being read (the store answers later).
  bool is_token_pending() const { return _token_pending; }

  // Drafts memory: read from the file on every call.
  QString draft_key(const QString& project_path) const;
  QString draft_id_for(const QString& project_path) const;
  void remember_draft(const QString& project_path, const QString& game_id);
  void forget_draft(const QString& project_path);
  void forget_draft_by_id(const QString& game_id);
  QString source_game_id_for(const QString& project_path) const;
  void remember_source_game(const QString& project_path, const QString& game_id);
  void forget_source_game(const QString& project_path);

  // Web operations; answers arrive as signals.
  void start_auth();
  void poll_auth(const QString& device_code);
  void fetch_profile();
  void fetch_my_games();
  void submit_game(const QString& game_name, const QString& description, const QString& world_path,
                   const QString& cover_path, const QStringList& screenshots = {}, const QString& clan_id = QString());
  void edit_game(const QString& game_id, const QString& game_name, const QString& description,
                 const QString& cover_path = QString(), const QStringList& screenshots = {},
                 const QString& world_path = QString());
  void save_project_draft(const QString& game_id, const QString& game_name, const QString& description,
                          const QString& world_path, const QString& copy_of = QString());
  void delete_game(const QString& game_id);
  void download_game(const QVariantMap& game);
  void submit_cosmetic(const QString& kind, const QString& name, const QString& category, const QString& model_path);
  void fetch_team_contacts();
  void fetch_team_sessions();
  void create_team_session(int port, const QStringList& members, const QStringList& viewers,
                           const QString& game_id = QString(), const QString& project_name = QString());
  void resolve_team_session(const QString& code);
  void heartbeat_team_session(const QString& code, int players, const QStringList& members,
                              const QStringList& viewers);
  void delete_team_session(const QString& code);
  // The host asks who a guest's one-time ticket was made for.
  void verify_team_guest(const QString& code, const QString& ticket);

  // Requests in flight.
  int requests_in_flight() const { return int(_requests.size()); }

  // Where a downloaded game's world goes: projects/<clean name> (site <id end>).zvproj.
  static QString download_path_for(const QVariantMap& game);
  static QString clean_file_name(const QString& name);

  void enter_tree() override;
  void exit_tree() override;

Q_SIGNALS:
  void auth_started(const QVariantMap& reply);
  void auth_pending(const QString& user_code);
  void auth_succeeded(const QVariantMap& reply);
  void auth_failed(const QString& text);
  void auth_expired(const QString& text);
  void profile_loaded(const QVariantMap& reply);
  void profile_failed(const QString& text);
  void games_loaded(const QVariantList& games);
  void games_failed(const QString& text);
  void game_submitted(const QString& text);
  void game_saved(const QString& text, const QVariantMap& game);
  void game_action_failed(const QString& text);
  void project_saved(const QVariantMap& game);
  void project_save_failed(const QString& text, bool stale);
  void cosmetic_submitted(const QString& text);
  void cosmetic_submit_failed(const QString& text);
  void game_downloaded(const QVariantMap& game, const QString& path);
  void game_download_failed(const QString& text);
  void team_contacts_loaded(const QVariantMap& reply);
  void team_contacts_failed(const QString& text);
  void team_sessions_loaded(const QVariantList& sessions);
  void team_sessions_failed(const QString& text);
  void team_session_created(const QVariantMap& reply);
  void team_session_resolved(const QVariantMap& reply);
  void team_session_failed(const QString& text);
  void team_heartbeat_ok(const QVariantMap& reply);
  // The account the ticket names, or a ticket the service refused (or could not be asked about).
  void team_guest_verified(const QString& ticket, const QString& username);
  void team_guest_refused(const QString& ticket);
  // The stored token has been read (found or not); after load_config.
  void token_loaded();

private:
  enum class Form { Json, Read, Multipart };
  struct Call {
    Kind kind = Kind::Profile;
    QByteArray method = "GET";
    QString path;
    Form form = Form::Read;
    QByteArray body;
    QByteArray content_type;  // multipart only
    double timeout = REQUEST_TIMEOUT;
    QString tag;  // handed back with the answer
    bool secret_body = false;
  };
  struct Pending {
    QPointer<engine::HttpRequest> request;
    Kind kind = Kind::Profile;
    QString tag;
    // The world download only.
    QVariantMap game;
    QString temp_path;
    QString dest_path;
  };

  QString _address(const QString& path) const;
  void _send(const Call& call);
  void _send_json(Kind kind, const QByteArray& method, const QString& path, const QVariantMap& payload);
  void _send_read(Kind kind, const QByteArray& method, const QString& path);
  void _send_multipart(Kind kind, const QString& path, const MultipartBody& form);
  engine::HttpRequest* _new_request(double timeout);
  // Takes the request out of the list; its record, or none when it was not there.
  bool _take(engine::HttpRequest* request, Pending* out);
  void _release(engine::HttpRequest* request);
  void _on_finished(engine::HttpRequest* request, const engine::HttpRequest::Response& response);
  void _handle_reply(Kind kind, int status, const QByteArray& body, const QString& tag = QString());
  void _handle_poll(int status, const QVariantMap& data);
  void _fail_kind(Kind kind, const QString& text, const QString& tag = QString());
  void _on_download(const Pending& pending, const engine::HttpRequest::Response& response);
  // legacy: a token the old studio.cfg held, stored when the store has none.
  void _load_token_from_store(const QString& legacy);
  void _forget_account();
  void _revoke_token();

  // Drafts memory in one section: the entry of a key, or writes.
  QString _drafts_lookup(const char* section, const QString& project_path) const;
  void _drafts_set(const char* section, const QString& project_path, const QString& game_id);
  void _drafts_forget(const char* section, const QString& project_path);

  QList<Pending> _requests;
  bool _config_loaded = false;
  bool _token_pending = false;
  // Bumped by every sign-in and sign-out: a stored token read before one is stale.
  int _account_epoch = 0;
};
