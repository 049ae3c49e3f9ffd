#pragma once

// Co-editing sessions: the owner of the open project hosts a session on the
// game network and publishes it on the web service; people on the owner's
// access list join with the session's code, each allowed to edit or only to
// view. The node shows its window built on first need; closing only hides it.
//
//   team_create.cpp          init, binding, opening, the access list, hosting, heartbeat, ending
//   team_create_join.cpp     joining, candidates, network events, admission
//   team_create_window.cpp   building and refreshing the window
//   team_sync.cpp            world transfer and change sync
//   team_presence.cpp        cameras of the others: players table, markers

#include "engine/core/node.h"
#include "engine/math/color.h"
#include "shell/net_protocol.h"
#include "studio/online/team_records.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class Edits;
struct EditChange;
class GameMain;
class NetworkManager;
class ProjectManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QWidget;
class RelayProxy;
class StudioApi;

namespace engine {
class Camera3D;
class Node3D;
}  // namespace engine

// The text in pieces of `chunk` characters (a surrogate pair is one); at least one piece.
QList<QString> team_chunks(const QString& text, int chunk);

class TeamCreate : public engine::Node {
  Q_OBJECT
public:
  static constexpr int WINDOW_W = 600;
  static constexpr int WINDOW_H = 660;
  static constexpr int WINDOW_MIN_W = 520;
  static constexpr int WINDOW_MIN_H = 560;
  static constexpr int PORT_MIN = 47100;
  static constexpr int PORT_MAX = 47160;
  static constexpr int MAX_PLAYERS = 16;
  static constexpr double HEARTBEAT_INTERVAL = 5.0;
  static constexpr int CODE_LENGTH = 6;

  // What the node uses of the editor; an empty function is one the editor does not offer.
  struct Editor {
    std::function<StudioApi*()> api;
    std::function<ProjectManager*()> project_manager;
    std::function<void(bool)> set_team_view_only;
    // The world model, the hub's sky and time, the explorer and the camera.
    std::function<GameMain*()> game_main;
    std::function<QVariantMap()> collect_sky_data;
    std::function<void(const QVariantMap&)> apply_sky;
    std::function<double()> get_time_of_day;
    std::function<void(double)> set_time_of_day;
    // The edits door: what it tells is what the change check sends, and a
    // partner's change is told through it (the explorer follows that).
    // None: local changes stay here.
    QPointer<Edits> edits;
    std::function<engine::Camera3D*()> camera;
    // Where markers hang when the world model has none.
    std::function<engine::Node3D*()> view_root;
    // Runs go once unsaved changes were saved or given up; never on Cancel.
    std::function<void(const QString& what, std::function<void()> go)> confirm_leave;
  };

  // Where hosting looks for a free port: the range in order, then the fallback.
  struct Ports {
    int min = PORT_MIN;
    int max = PORT_MAX;
    int fallback = NetProtocol::DEFAULT_PORT;
  };
  void set_ports(const Ports& ports) { _ports = ports; }

  explicit TeamCreate(const QString& name = QStringLiteral("TeamCreate"));
  ~TeamCreate() override;

  // The transport is the process-wide one, handed in by the shell.
  void init(const Editor& editor, NetworkManager* network);
  void open();
  void join_by_code(const QString& code);
  void open_host_for_current_project();
  bool is_guest() const { return _role == QLatin1String("guest"); }
  void on_project_changed();

  // The access list: nick to right, in the order added.
  struct Right {
    QString nick;
    QString right;  // "edit" or "view"
  };

  // --- session state
  QPointer<StudioApi> api;
  QString _role;        // "", "host" or "guest"
  QString _my_role;     // "owner", "edit", "view" or ""
  QString _session_code;
  const QString _game_id;  // no published game is linked to a session
  int _local_port = 0;
  QPointer<RelayProxy> _relay;
  QString _relay_host;
  int _relay_port = 0;
  QString _relay_token;
  QList<TeamJoinCandidate> _join_candidates;
  int _join_candidate_index = 0;
  // The one-time ticket of the lookup, proving the guest's account to the host.
  QString _ticket;
  struct Admitted {
    QString nick;
    QString role;
  };
  QList<int> _peer_order;  // admission order
  QHash<int, Admitted> _peer_roles;
  // Hellos waiting for the service to name the ticket's account: ticket to peer and nick.
  struct Pending {
    int peer = 0;
    QString nick;
  };
  QHash<QString, Pending> _pending_hellos;
  QPointer<QTimer> _heartbeat;
  QList<Right> _rights;
  QStringList _friends;
  QStringList _clan_members;
  bool _contacts_loaded = false;

  // --- the window
  QPointer<QWidget> window;
  QPointer<QLabel> _list_empty;
  QPointer<QVBoxLayout> _list_box;
  QPointer<QLineEdit> _nick_field;
  QPointer<QComboBox> _add_right;
  QPointer<QPushButton> _add_btn;
  QPointer<QPushButton> _friends_btn;
  QPointer<QPushButton> _clan_btn;
  QPointer<QPushButton> _host_btn;
  QPointer<QWidget> _code_row;
  QPointer<QLabel> _code_label;
  QPointer<QPushButton> _stop_btn;
  QPointer<QLineEdit> _code_field;
  QPointer<QPushButton> _join_btn;
  QPointer<QPushButton> _leave_btn;
  QPointer<QLabel> _players_label;
  QPointer<QLabel> _status_label;
  QString status_text;
  bool status_error = false;

  // --- the access list
  void _add_nick(const QString& nick);
  void _on_add_pressed();
  void _set_right(const QString& nick, const QString& right);
  void _on_row_right_changed(const QString& nick, const QString& right);
  void _on_remove_pressed(const QString& nick);
  void _on_contact_picked(const QString& nick);
  // "teamMembers" (not "view") and "teamViewers", in list order.
  QStringList _members() const;
  QStringList _viewers() const;
  // The right of a nick: its own entry, else the first entry equal but for case; "" when none.
  QString _right_for(const QString& nick) const;
  // "Add friend…" or "Add clan member…": the menu at the mouse pointer.
  void _open_contacts_menu(bool friends);

  // --- hosting
  void _on_start_hosting();
  void _on_copy_code();
  void _send_heartbeat();
  void _restart_relay();
  QString _project_name() const;
  // Ends a running session; with_service deletes a hosted one on the service.
  void _stop_session(bool with_service);
  // Drops a live session's transport and the relay, if any.
  void _stop_transport_and_relay();

  // --- joining
  void _on_join_pressed();
  void _try_next_candidate();
  // No host candidate answered: back to no session, the join button on again.
  void _give_up_join(const QString& status);

  void _set_status(const QString& text, bool error = false);
  void refresh();
  // Shown centred at the window size, in front.
  void open_window_centred();
  QString username() const;

  // --- world transfer, change sync, presence (team_sync.cpp, team_presence.cpp)
  static constexpr int SNAPSHOT_CHUNK = 48000;
  static constexpr double SYNC_INTERVAL = 0.75;
  static constexpr double PRESENCE_INTERVAL = 0.12;
  TeamBaseline _baseline;
  bool _has_baseline = false;
  // Local changes told by the door since the last check.
  struct Unsent {
    QSet<QString> ids;
    bool all_blocks = false;
    bool rows = false;
    // The hub's sky or hour.
    bool sky = false;
  };
  Unsent _unsent;
  double _sync_timer = 0.0;
  double _presence_timer = 0.0;
  // A half-received world larger than this is dropped.
  static constexpr qint64 MAX_SNAP_CHARS = 64 * 1024 * 1024;
  QStringList _snap_parts;
  qint64 _snap_chars = 0;
  bool _snap_failed = false;
  int _snap_total = 0;
  QList<TeamPlayer> _players;  // host: one entry per peer, in order
  QList<int> _player_peers;
  QHash<QString, QPointer<engine::Node3D>> _avatars;
  // The TeamWorldState as JSON text.
  QString world_text() const;
  void _send_world(int peer);
  void _take_baseline();
  void _change_check();
  void _clear_sync();
  void _on_edit(const EditChange& change);
  // Of the blocks the door named: the records that differ from the baseline,
  // and the ids gone; the baseline takes them.
  void _told_blocks(GameMain* gm, const QSet<QString>& ids, QVariantList* changed, QVariantList* removed);
  // The same over every block of the world model.
  void _all_blocks(GameMain* gm, QVariantList* changed, QVariantList* removed);
  quint64 _rows_hash(GameMain* gm) const;
  void _store_entry(int peer, const TeamPlayer& entry);
  void _drop_player(int peer);
  void _send_players();
  void _update_markers(const QList<TeamPlayer>& players);
  void _set_players_line(const QList<TeamPlayer>& players);
  void _clear_presence();
  void _send_presence();
  int player_count() const { return int(_players.size()); }
  QString players_line;
  // A guest's change as the host takes it: records the world model cannot read are left out.
  static QVariantMap checked_change(const QString& type, const QVariantMap& data);
  // One nick's marker colour, the same in every Studio.
  static engine::Color marker_color(const QString& nick);
  engine::Node3D* _make_marker(const QString& nick);

  // Every transport message; acted on by role and sender.
  void _on_message(int sender, const QString& type, const QVariantMap& data);

  void process(double delta) override;
  void exit_tree() override;

Q_SIGNALS:
  void status_changed(const QString& text, bool error);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void _bind_api();
  void _ensure_window();
  void _rebuild_list();
  void _connect_transport();
  void _disconnect_transport();
  void _start_session_work();
  void _apply_editing_rights();
  // Every admitted guest, in admission order.
  void _send_to_guests(const QString& type, const QVariantMap& payload, bool state = false);
  void _reject(int peer, const QString& reason);
  void _admit(int peer, const QString& nick);

  void _on_contacts_loaded(const QVariantMap& reply);
  void _on_contacts_failed(const QString& text);
  void _on_session_created(const QVariantMap& reply);
  void _on_session_resolved(const QVariantMap& reply);
  void _on_session_failed(const QString& text);
  void _on_heartbeat_ok(const QVariantMap& reply);
  void _on_guest_verified(const QString& ticket, const QString& username);
  void _on_guest_refused(const QString& ticket);

  void _on_guest_message(const QString& type, const QVariantMap& data);
  void _on_host_message(int sender, const QString& type, const QVariantMap& data);
  void _on_hello(int sender, const QVariantMap& data);
  void _on_peer_disconnected(int peer);
  void _on_connected();
  void _on_connection_failed();
  void _on_server_gone();

  // team_sync.cpp
  void _on_snap_begin(const QVariantMap& data);
  void _on_snap_chunk(const QVariantMap& data);
  void _on_snap_end();
  void _apply_whole_state(const QVariantMap& state);
  void _apply_sky_and_time(const QVariant& sky, const QVariant& lighting);
  void _apply_change(const QString& type, const QVariantMap& data);
  void _refresh_baseline_for(const QStringList& ids);
  // The partner's change told through the door as one.
  void _tell_partner_change(EditChange change);
  void _send_change(const QString& type, const QVariantMap& payload);
  void _send_blocks(const QVariantList& changed, const QVariantList& removed);
  QVariantMap _capture_sky() const;
  QVariantMap _capture_lighting() const;

  Editor _editor;
  Ports _ports;
  QPointer<NetworkManager> _network;
  QList<QMetaObject::Connection> _transport_links;
  bool _api_bound = false;
};
