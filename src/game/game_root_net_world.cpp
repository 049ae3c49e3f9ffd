// The world between host and guests: the snapshot sent to a greeted guest
// (whole or in chunks), its assembly and application on the guest, the
// reload that follows a world file the host opens, and the file dialog.

#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "game/game_root.h"
#include "game/net_world_text.h"
#include "game/remote_player.h"
#include "world/block_node_factory.h"
#include "world/block_record.h"
#include "world/world_builder.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {
// The live block nodes in child order: the ones being freed are no longer the world.
template <class F> void for_live_blocks(engine::Node* root, F&& f) {
  // A null root visits nothing, so callers can pass world_root() without checking it first.
  if (!root) return;
  for (engine::Node* c : root->children()) {
    auto* m = qobject_cast<engine::MeshNode*>(c);
    if (m && !m->is_queued_for_deletion()) f(m);
  }
}

QVariantList live_block_records(engine::Node* root) {
  QVariantList out;
  for_live_blocks(root, [&out](engine::MeshNode* m) { out.append(WorldBuilder::block_to_data(m)); });
  return out;
}
}  // namespace

// Blocks are read back from the live nodes, while scripts, entities and lighting come from the
// members that keep them.
NetWorldSnapshot GameRoot::world_snapshot() const {
  NetWorldSnapshot s;
  s.blocks = live_block_records(world_root());
  s.scripts = _world_scripts;
  s.entities = _world_entities;
  s.lighting = _world_lighting;
  return s;
}

QByteArray GameRoot::world_text() const {
  // The records are read here, from the nodes; their text is written from the plain values.
  QList<BlockRecord> records;
  // The child count is only an upper bound, since children that are not mesh nodes or are queued
  // for deletion yield no record.
  if (world_root()) records.reserve(world_root()->child_count());
  for_live_blocks(world_root(), [&records](engine::MeshNode* m) { records.append(BlockNodeFactory::record_of(*m)); });
  return NetWorldText::write(records, _world_scripts, _world_entities, _world_lighting);
}

// Sends now or, during a build, parks the request for _send_held_worlds. The protocol is kept with
// the peer because it decides the message form below.
void GameRoot::send_world_to(int peer_id, int protocol) {
  NetworkManager* t = _services.transport;
  if (!t) return;
  // Half a world would be all the guest ever gets: it goes once the build is done.
  if (_building_world) {
    _net.held_worlds.append(GameNet::HeldWorld{peer_id, protocol});
    return;
  }
  const NetPlayerRecord* guest = _net.players.find(peer_id);
  const QString nick = guest ? guest->nick : QStringLiteral("a guest");
  // Made in one go (the chunks leave in one frame): for a big world the line
  // says what holds the frame.
  const bool big = tree() && world_root() && world_root()->child_count() > BUILD_SLICE;
  engine::ProgressScope shown(big ? &tree()->progress() : nullptr, QStringLiteral("Preparing the world for %1").arg(nick), 2);
  const QByteArray text = world_text();
  shown.advance(1);
  // A guest on another protocol version gets the whole text in one message and no entry in
  // world_sends. The chunked path is for a matching version only.
  if (protocol != NetProtocol::NET_PROTOCOL_VERSION) {
    t->send_packed_to(peer_id, NetWorldText::snapshot_message(text));
    return;
  }
  // The clock reading keeps two sends to the same peer apart: peer 7 at 1500000 gives "1500000_7".
  // The receiving side passes this id to the assembly with every chunk.
  const QString id = QStringLiteral("%1_%2").arg(engine::Clock::usec()).arg(peer_id);
  const int points = NetWorldText::code_point_length(text);
  const QList<QByteArray> chunks = NetWorldText::chunk_messages(text, id, NetWorldChunks::SNAPSHOT_CHUNK_CHARS, points);
  for (const QByteArray& chunk : chunks) t->send_packed_to(peer_id, chunk);
  engine::print(QStringLiteral("🌍 World snapshot: %1 chars in %2 chunk(s)").arg(points).arg(chunks.size()));
  // Taken after the chunks are queued, so the unsent count serves as the total for the progress
  // display. A newer send to the same peer replaces the older entry.
  _net.world_sends[peer_id] = GameNet::WorldSend{nick, t->unsent_bytes(peer_id)};
  _show_world_sends();
}

void GameRoot::_send_held_worlds() {
  // The list is emptied before the loop, so a send that gets held again is appended to a fresh
  // list and not to the one being walked. Requests are dropped if this side is no longer an online
  // host.
  const QList<GameNet::HeldWorld> held = std::exchange(_net.held_worlds, {});
  if (!is_online || !_hosting()) return;
  for (const GameNet::HeldWorld& h : held) {
    // Gone, or dropped by a migration, while the world was being built.
    if (_net.greeted.contains(h.peer_id)) send_world_to(h.peer_id, h.protocol);
  }
}

void GameRoot::_show_world_sends() {
  if (_net.world_sends.empty() || !tree()) return;
  NetworkManager* t = _services.transport;
  engine::WorkProgress& progress = tree()->progress();
  for (auto it = _net.world_sends.begin(); it != _net.world_sends.end();) {
    // Without a transport the count is 0, which ends every entry.
    const qint64 unsent = t ? t->unsent_bytes(it->first) : 0;
    if (unsent <= 0 || it->second.bytes <= 0) {
      // The entry's address is its key in the progress display, so it has to be ended before erase
      // destroys the entry.
      progress.end(&it->second);
      it = _net.world_sends.erase(it);
      continue;
    }
    // The unsent count may exceed the recorded one when more is queued for the peer; taking the
    // larger keeps the done part from going negative. With 4096 recorded and 1024 unsent it shows
    // 3 of 4; with 6144 unsent it shows 0 of 6.
    const qint64 total = std::max(it->second.bytes, unsent);
    progress.show(&it->second, QStringLiteral("Sending the world to %1 (kB)").arg(it->second.nick),
                  int((total - unsent) / 1024), int(total / 1024));
    ++it;
  }
}

void GameRoot::_on_world_chunk(const QVariantMap& data) {
  const QString id = engine::vget_string(data, QStringLiteral("id"));
  // A missing total becomes 0 and a missing index -1, so an absent index is not taken for chunk 0.
  const int total = int(engine::to_int(data.value(QStringLiteral("total")), 0));
  const int index = int(engine::to_int(data.value(QStringLiteral("index")), -1));
  QString text;
  const ChunkAssembly::Result got = _net.chunks.add(id, index, total, engine::vget_string(data, QStringLiteral("data")), &text);
  _show_world_receipt();
  if (got != ChunkAssembly::Result::Complete) return;
  WorldFile parsed = WorldFile::parse(text.toUtf8());
  // Checked before anything is applied, so a snapshot that fails to parse leaves the current world
  // standing.
  if (!parsed.ok || !parsed.is_object) {
    // Still awaiting: the snapshot timeout reports it.
    _show_notice(QStringLiteral("❌ The host's world snapshot is corrupted."));
    return;
  }
  _apply_host_world(NetWorldSnapshot::from_map(parsed.rest), WorldBlocks(std::move(parsed.blocks)));
}

void GameRoot::_drop_world_receipt() {
  // The reset comes first: _show_world_receipt ends the progress entry only when it finds the
  // assembly empty.
  _net.chunks.reset();
  _show_world_receipt();
}

void GameRoot::_show_world_receipt() {
  if (!tree()) return;
  engine::WorkProgress& progress = tree()->progress();
  if (_net.chunks.is_empty()) {
    progress.end(&_net.chunks);
    return;
  }
  progress.show(&_net.chunks, QStringLiteral("Receiving the world from the host"), _net.chunks.filled_count(),
                _net.chunks.slot_count());
}

void GameRoot::_apply_host_world(const QVariantMap& world) {
  NetWorldSnapshot snapshot = NetWorldSnapshot::from_map(world);
  // Moves the blocks out and leaves an empty list behind, so the snapshot passed on does not carry
  // them a second time.
  QVariantList blocks = std::exchange(snapshot.blocks, QVariantList());
  _apply_host_world(std::move(snapshot), WorldBlocks(std::move(blocks)));
}

void GameRoot::_apply_host_world(NetWorldSnapshot snapshot, WorldBlocks blocks) {
  // The waiting state is cleared before the build starts, not in its callback, so the join timer
  // cannot run out while blocks are still being built.
  _drop_world_receipt();
  _stop_join_timer();
  _net.awaiting_world = false;
  // Counted here because the snapshot is moved away on the next line, before the callback can read
  // it.
  const qsizetype scripts = snapshot.scripts.size();
  _replace_world(std::move(snapshot), std::move(blocks), [this, scripts](int built) {
    engine::print(QStringLiteral("🌍 World snapshot received: %1 blocks, %2 scripts").arg(built).arg(scripts));
    _log(QStringLiteral("Join: world snapshot received (%1 blocks)\n").arg(built));
    request_respawn();
    _show_notice(QStringLiteral("World loaded from host (%1 blocks)").arg(built));
    // Back with the new host: a migration is over now, so that this host's
    // leaving, however soon, starts one of its own.
    if (_net.migration.running) {
      _end_migration();
      _say(QStringLiteral("Reconnected to the new host."));
    }
  });
}

void GameRoot::_reload_world(const QVariantMap& world) {
  // A map without keep_players keeps the remote players; only an explicit false value removes
  // them, before the world is replaced.
  if (!engine::to_bool(world.value(QStringLiteral("keep_players")), true)) remove_all_remote_players();
  _replace_world(NetWorldSnapshot::from_map(world), [this](int built) {
    request_respawn();
    _show_notice(QStringLiteral("World reloaded (%1 blocks)").arg(built));
  });
}

void GameRoot::_replace_world(const NetWorldSnapshot& world, std::function<void(int built)> done) {
  // Works on a copy, so the caller's snapshot keeps its blocks.
  NetWorldSnapshot rest = world;
  QVariantList blocks = std::exchange(rest.blocks, QVariantList());
  _replace_world(std::move(rest), WorldBlocks(std::move(blocks)), std::move(done));
}

// The other overloads and loaders all end here. The old world is cleared at once, but the rest is
// set up in the callback, after the blocks are built, so scripts and components start with the
// blocks in place. The done function runs last and gets the number built.
void GameRoot::_replace_world(NetWorldSnapshot rest, WorldBlocks blocks, std::function<void(int built)> done) {
  WorldBuilder::clear_world(world_root());
  rest.blocks.clear();
  _build_blocks_then(std::move(blocks), [this, rest = std::move(rest), done = std::move(done)](int built) {
    // A deep copy keeps later changes to the live entities from reaching the snapshot held by this
    // callback.
    _world_entities = engine::deep_copy(QVariant(rest.entities)).toList();
    _build_light_set();
    _start_scripts(rest.scripts);
    apply_world_lighting(rest.lighting);
    _build_components();
    if (done) done(built);
  });
}

// --- world files

QFileDialog* GameRoot::world_dialog() const { return qobject_cast<QFileDialog*>(_world_dialog.data()); }

void GameRoot::open_world_dialog() {
  // A dialog that is still open is closed and replaced, so one is tracked at a time.
  if (QFileDialog* open = world_dialog()) {
    open->close();
    open->deleteLater();
  }
  QWidget* parent = _view ? _view->window() : nullptr;
  auto* dialog = new QFileDialog(parent, QStringLiteral("Load World"), QCoreApplication::applicationDirPath());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // The label is shown as it stands; the patterns follow it.
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog->setNameFilter(QStringLiteral("Zolvar Projects (*.zvproj, *.json) (*.zvproj *.json)"));
  dialog->resize(700, 480);
  // Centres on the parent window, or on the primary screen without one; with neither, the
  // rectangle is invalid and the dialog is not moved.
  const QRect area = parent ? parent->geometry() : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect());
  // The offset is half of the 700 by 480 size. A 1920 by 1080 area at the origin has its centre at
  // (959, 539), which puts the corner at (609, 299).
  if (area.isValid()) dialog->move(area.center() - QPoint(350, 240));
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { load_world_file(path); });
  _world_dialog = dialog;
  // Returns at once; the chosen path arrives later through fileSelected.
  dialog->open();
}

// True means the replacement was started, not that it has finished. A file without blocks returns
// false before the current world is touched.
bool GameRoot::load_world_file(const QString& path) {
  WorldDocument doc = WorldDocument::read(path);
  if (!doc.has_blocks) {
    _show_notice(QStringLiteral("No 'blocks' in file"));
    return false;
  }
  NetWorldSnapshot world;
  world.entities = doc.entities;
  world.scripts = doc.scripts;
  world.lighting = doc.lighting.toMap();
  const QString name = QFileInfo(path).fileName();
  _replace_world(std::move(world), std::move(doc.blocks), [this, name](int built) {
    request_respawn();
    // Tested when the build is done, since the session may have changed meanwhile.
    if (is_online && _hosting()) {
      // The blocks are read from the new nodes because the document's own list was moved into the
      // build.
      QVariantMap reload =
          NetWorldSnapshot{live_block_records(world_root()), _world_scripts, _world_entities, _world_lighting}.to_map();
      // Read by _reload_world, which then leaves the remote players in place.
      reload.insert(QStringLiteral("keep_players"), true);
      _services.transport->broadcast(NetProtocol::MSG_WORLD_RELOAD, reload);
    }
    _show_notice(QStringLiteral("World loaded: %1 (%2 blocks)").arg(name).arg(built));
  });
  return true;
}
