// Presence of the other editors: each Studio's camera every 0.12 s, the
// host's players table and list, the players line and the coloured markers.

#include "studio/online/team_create.h"

#include "editor_model/game_main.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "shell/network_manager.h"
#include "studio/online/studio_ui_style.h"

#include <QColor>
#include <QLabel>

namespace {

constexpr float MARKER_RADIUS = 0.45f;
constexpr float MARKER_HEIGHT = 0.9f;
constexpr float NOSE_RADIUS = 0.16f;
constexpr float NOSE_HEIGHT = 0.5f;
const engine::vec3 NOSE_AT{0.0f, 0.62f, -0.82f};
const engine::vec3 LABEL_AT{0.0f, 1.25f, 0.0f};
constexpr int LABEL_FONT = 42;
constexpr float LABEL_PIXEL = 0.004f;

// Replaces the listed characters with underscores, so "a.b:c" becomes "TeamAvatar_a_b_c". Two
// nicknames can give the same node name, which is why _avatars is keyed by the nickname itself.
QString marker_name(const QString& nick) {
  QString clean = nick;
  for (QChar& c : clean) {
    if (c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('/') ||
        c == QLatin1Char('"') || c == QLatin1Char('%'))
      c = QLatin1Char('_');
  }
  return QStringLiteral("TeamAvatar_") + clean;
}

}  // namespace

// The colour depends on the nickname alone, so it needs no sending. A hash ending in 250 gives hue
// 0.25, a yellowish green; saturation and brightness are fixed.
engine::Color TeamCreate::marker_color(const QString& nick) {
  const double hue = double(studio_ui_style::stable_hash(nick) % 1000u) / 1000.0;
  const QColor c = QColor::fromHsvF(float(hue), 0.68f, 0.92f);
  return engine::Color(float(c.redF()), float(c.greenF()), float(c.blueF()));
}

// Builds a body, a nose that shows the view direction and a name label. The marker comes back
// without a parent, so the caller must add it to the scene. Body and nose share one material.
engine::Node3D* TeamCreate::_make_marker(const QString& nick) {
  auto* marker = new engine::Node3D(marker_name(nick));
  auto material = std::make_shared<engine::StandardMaterial>();
  const engine::Color colour = marker_color(nick);
  material->set_albedo_color(colour);
  material->set_emission_enabled(true);
  material->set_emission(colour);
  material->set_emission_energy(0.25f);
  auto* body = new engine::MeshNode(QStringLiteral("Body"));
  body->set_mesh(engine::Primitives::sphere(MARKER_RADIUS, MARKER_HEIGHT, 16, 8));
  body->set_material_override(material);
  marker->add_child(body);
  auto* nose = new engine::MeshNode(QStringLiteral("Nose"));
  // A radius of 0 at one end turns the cylinder into a cone.
  nose->set_mesh(engine::Primitives::cylinder(0.0f, NOSE_RADIUS, NOSE_HEIGHT, 10, 1, true));
  nose->set_material_override(material);
  // Tip forward (-z).
  nose->set_basis(engine::basis_from_euler_yxz(engine::vec3(engine::deg_to_rad(-90.0f), 0.0f, 0.0f)));
  nose->set_position(NOSE_AT);
  marker->add_child(nose);
  auto* label = new engine::Label3D(QStringLiteral("Name"));
  label->set_text(nick);
  label->set_font_size(LABEL_FONT);
  label->set_pixel_size(LABEL_PIXEL);
  label->set_billboard(engine::Label3D::Billboard::Enabled);
  // The name is drawn without a depth test, so it can be read through blocks in front of it.
  label->set_no_depth_test(true);
  label->set_position(LABEL_AT);
  marker->add_child(label);
  return marker;
}

// Makes the markers match the given players: missing ones are created, present ones moved, and
// those whose player is no longer listed deleted. The local user and rows without a nickname get
// none.
void TeamCreate::_update_markers(const QList<TeamPlayer>& players) {
  GameMain* gm = _editor.game_main ? _editor.game_main() : nullptr;
  if (!gm) return;
  engine::Node* holder = gm->parent_node();
  if (!holder && _editor.view_root) holder = _editor.view_root();
  if (!holder) return;
  const QString me = username();
  QSet<QString> seen;
  for (const TeamPlayer& p : players) {
    if (p.nick.isEmpty() || p.nick == me) continue;
    seen.insert(p.nick);
    // The map holds weak pointers. If the scene deleted a marker along with its parent, the
    // pointer is null here, and a new marker takes its place in the map.
    QPointer<engine::Node3D> marker = _avatars.value(p.nick);
    if (!marker) {
      marker = _make_marker(p.nick);
      holder->add_child(marker);
      _avatars.insert(p.nick, marker);
    }
    marker->set_position(p.pos);
    // A direction of almost no length can't be normalised, so the marker keeps its last turn.
    if (glm::length(p.dir) > 0.001f) {
      const engine::vec3 d = glm::normalize(p.dir);
      // Straight up or down keeps the previous turn.
      if (std::abs(d.y) < 0.999f) marker->set_basis(engine::basis_looking_at(d, engine::vec3(0, 1, 0)));
    }
  }
  for (auto it = _avatars.begin(); it != _avatars.end();) {
    if (seen.contains(it.key())) {
      ++it;
      continue;
    }
    // The node is deleted before its entry is erased, since the map doesn't own it.
    if (it.value()) delete it.value().data();
    it = _avatars.erase(it);
  }
}

// The text is kept in players_line even when the window, and so the label, has not been built yet.
void TeamCreate::_set_players_line(const QList<TeamPlayer>& players) {
  players_line = team_players_line(players);
  if (_players_label) _players_label->setText(players_line);
}

// Adds or replaces the row of one peer. _players and _player_peers run in parallel, with the same
// index meaning the same person, so every insert must be made to both at the same place. An entry
// without a nickname is ignored.
void TeamCreate::_store_entry(int peer, const TeamPlayer& entry) {
  if (entry.nick.isEmpty()) return;
  const qsizetype row = _player_peers.indexOf(peer);
  if (row >= 0) {
    _players[row] = entry;
  } else if (entry.role == QLatin1String("owner")) {
    // The owner heads the table, whether or not a guest came in before its first presence.
    _players.prepend(entry);
    _player_peers.prepend(peer);
  } else {
    _players.append(entry);
    _player_peers.append(peer);
  }
  _update_markers(_players);
  if (_role == QLatin1String("host")) _set_players_line(_players);
}

// Removes the row from both lists to keep them in step. The marker stays until the next
// _update_markers finds the nickname gone.
void TeamCreate::_drop_player(int peer) {
  const qsizetype row = _player_peers.indexOf(peer);
  if (row < 0) return;
  _players.removeAt(row);
  _player_peers.removeAt(row);
}

// Only the host sends the table. Its own markers and line are refreshed from the same rows the
// guests get.
void TeamCreate::_send_players() {
  if (_role != QLatin1String("host")) return;
  QVariantList rows;
  for (const TeamPlayer& p : std::as_const(_players)) rows.append(p.to_map());
  _send_to_guests(QStringLiteral("tc_players"), QVariantMap{{QStringLiteral("players"), rows}});
  _update_markers(_players);
  _set_players_line(_players);
}

// Sends where this editor looks from. The host puts itself into its own table as "owner" and sends
// the whole table; a guest sends only its own row to peer 1, without a role. Without a camera, the
// origin and a view along -z are used.
void TeamCreate::_send_presence() {
  engine::vec3 pos(0.0f);
  engine::vec3 dir(0.0f, 0.0f, -1.0f);
  if (engine::Camera3D* cam = _editor.camera ? _editor.camera() : nullptr) {
    pos = cam->global_position();
    // The camera looks along its negative z axis, so the third basis column is turned round.
    dir = -glm::normalize(cam->global_transform().basis[2]);
  }
  QVariantMap payload{{QStringLiteral("nick"), username()},
                      {QStringLiteral("pos"), team_vector_list(pos)},
                      {QStringLiteral("dir"), team_vector_list(dir)}};
  if (_role == QLatin1String("host")) {
    payload.insert(QStringLiteral("role"), QStringLiteral("owner"));
    // Without a network object the host is filed under peer id 1, the id guests send to.
    _store_entry(_network ? _network->my_id() : 1, TeamPlayer::from_map(payload));
    _send_players();
  } else if (_role == QLatin1String("guest") && _network) {
    _network->send_to(1, QStringLiteral("tc_presence"), payload, true);
  }
}

// The markers are deleted before the map is cleared, because afterwards nothing here would still
// point to them. Both player lists are emptied together, and the line becomes blank.
void TeamCreate::_clear_presence() {
  for (const auto& marker : std::as_const(_avatars)) {
    if (marker) delete marker.data();
  }
  _avatars.clear();
  _players.clear();
  _player_peers.clear();
  _set_players_line({});
}
