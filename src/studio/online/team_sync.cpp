// The world sent to a guest in chunks, the change check every 0.75 s (what
// the edits door told since the last one) and the partner's changes applied,
// told through the door and relayed.

#include "studio/online/team_create.h"

#include "editor_model/entity_records.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "shell/network_manager.h"
#include "studio/edit/edits.h"
#include "studio/online/team_fingerprint.h"
#include "world/block_record.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <utility>

namespace {

QVariantList list_of(const QVariantMap& data, const char* key) {
  const QVariant v = data.value(QString::fromLatin1(key));
  return engine::is_list(v) ? v.toList() : QVariantList();
}

// A record the world model can read: an object with a text id.
bool has_text_id(const QVariant& v) {
  if (!engine::is_map(v)) return false;
  const QVariant id = v.toMap().value(QStringLiteral("Id"));
  return id.typeId() == QMetaType::QString && !id.toString().isEmpty() && id.toString().size() <= 200;
}

// Names in `told` the records of `after` that came, went or differ from
// `before`, by id; false when a list has a record without an id or an id
// twice (rows found by id cannot show those).
bool name_rows(const QVariantList& before, const QVariantList& after, EditChange& told) {
  const QString key = QStringLiteral("Id");
  QHash<QString, QVariantMap> was;
  for (const QVariant& v : before) {
    const QVariantMap record = v.toMap();
    const QString id = record.value(key).toString();
    if (id.isEmpty() || was.contains(id)) return false;
    was.insert(id, record);
  }
  QSet<QString> now;
  for (const QVariant& v : after) {
    const QVariantMap record = v.toMap();
    const QString id = record.value(key).toString();
    if (id.isEmpty() || now.contains(id)) return false;
    now.insert(id);
    const auto it = was.constFind(id);
    if (it == was.constEnd()) told.added.append(id);
    else if (*it != record) told.changed.append(id);
  }
  for (const QVariant& v : before) {
    const QString id = v.toMap().value(key).toString();
    if (!now.contains(id)) told.removed.append(id);
  }
  return true;
}

}  // namespace

QList<QString> team_chunks(const QString& text, int chunk) {
  QList<QString> out;
  qsizetype start = 0;
  qsizetype i = 0;
  int count = 0;
  const qsizetype n = text.size();
  while (i < n) {
    // A surrogate pair is one character.
    const qsizetype step = (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) ? 2 : 1;
    i += step;
    if (++count == chunk) {
      out.append(text.mid(start, i - start));
      start = i;
      count = 0;
    }
  }
  if (start < n || out.isEmpty()) out.append(text.mid(start));
  return out;
}

QString TeamCreate::world_text() const {
  GameMain* gm = _editor.game_main ? _editor.game_main() : nullptr;
  QVariantMap state;
  if (gm) {
    state = gm->get_world_snapshot();
  } else {
    state.insert(QStringLiteral("blocks"), QVariantList());
    state.insert(QStringLiteral("entities"), QVariantList());
    state.insert(QStringLiteral("scripts"), QVariantList());
  }
  state.insert(QStringLiteral("sky"), _capture_sky());
  QVariantMap lighting = _capture_lighting();
  if (lighting.isEmpty()) lighting.insert(QStringLiteral("time"), 12.0);
  state.insert(QStringLiteral("lighting"), lighting);
  return engine::Json::write_string(state);
}

void TeamCreate::_send_world(int peer) {
  if (!_network) return;
  // What the guest gets is what later checks compare with: a change made
  // before the host's first check would otherwise never travel.
  if (!_has_baseline) {
    _take_baseline();
    _has_baseline = true;
  }
  const QList<QString> chunks = team_chunks(world_text(), SNAPSHOT_CHUNK);
  _network->send_to(peer, QStringLiteral("tc_snap_begin"), QVariantMap{{QStringLiteral("total"), int(chunks.size())}});
  for (int i = 0; i < chunks.size(); ++i) {
    _network->send_to(peer, QStringLiteral("tc_snap_chunk"),
                      QVariantMap{{QStringLiteral("i"), i}, {QStringLiteral("text"), chunks[i]}});
  }
  _network->send_to(peer, QStringLiteral("tc_snap_end"));
}

// ---------------------------------------------------------------- receiving the world

void TeamCreate::_on_snap_begin(const QVariantMap& data) {
  _snap_parts.clear();
  _snap_chars = 0;
  _snap_failed = false;
  _snap_total = int(engine::to_int(data.value(QStringLiteral("total"))));
  if (_snap_total < 0 || _snap_total > MAX_SNAP_CHARS / SNAPSHOT_CHUNK + 1) _snap_failed = true;
  _set_status(QStringLiteral("Receiving the world…"));
}

void TeamCreate::_on_snap_chunk(const QVariantMap& data) {
  if (_snap_failed) return;
  const QVariant index = data.value(QStringLiteral("i"));
  const qint64 i = index.isValid() ? engine::to_int(index, -1) : -1;
  if (i != _snap_parts.size()) return;
  const QString text = data.value(QStringLiteral("text")).toString();
  _snap_chars += text.size();
  if (_snap_chars > MAX_SNAP_CHARS) {
    // Too large to be a world we would hold: dropped, reported at the end.
    _snap_failed = true;
    _snap_parts.clear();
    return;
  }
  _snap_parts.append(text);
}

void TeamCreate::_on_snap_end() {
  const bool failed = _snap_failed;
  const QString text = _snap_parts.join(QString());
  _snap_parts.clear();
  _snap_chars = 0;
  _snap_failed = false;
  const QVariant parsed = failed ? QVariant() : engine::Json::parse_or_null(text.toUtf8());
  if (!engine::is_map(parsed)) {
    _set_status(QStringLiteral("The world snapshot could not be read."), true);
    return;
  }
  _apply_whole_state(parsed.toMap());
  // The owner's world is not this project's file: saving asks for a new one.
  if (ProjectManager* pm = _editor.project_manager ? _editor.project_manager() : nullptr)
    pm->current_project_path.clear();
  _take_baseline();
  _has_baseline = true;
  _set_status(_my_role == QLatin1String("edit") ? QStringLiteral("World received. Role: edit.")
                                               : QStringLiteral("World received. Role: view only."));
}

void TeamCreate::_apply_whole_state(const QVariantMap& state) {
  if (GameMain* gm = _editor.game_main ? _editor.game_main() : nullptr) {
    std::optional<Edits::Below> below;
    if (Edits* door = _editor.edits.data()) below.emplace(*door);
    gm->_apply_blocks_data(list_of(state, "blocks"));
    gm->apply_entities_and_scripts(list_of(state, "entities"), list_of(state, "scripts"));
    gm->_rebuild_component_nodes();
    gm->_sync_blocks_to_project();
    gm->_sync_scripts_to_project();
    EditChange whole;
    whole.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
    whole.untold = whole.parts;
    _tell_partner_change(whole);
  }
  _apply_sky_and_time(state.value(QStringLiteral("sky")), state.value(QStringLiteral("lighting")));
}

void TeamCreate::_apply_sky_and_time(const QVariant& sky, const QVariant& lighting) {
  if (engine::is_map(sky) && !sky.toMap().isEmpty() && _editor.apply_sky) _editor.apply_sky(sky.toMap());
  if (engine::is_map(lighting) && _editor.set_time_of_day) {
    const QVariant time = lighting.toMap().value(QStringLiteral("time"));
    const double hour = time.isValid() && !time.isNull() ? engine::to_double(time, 12.0) : 12.0;
    _editor.set_time_of_day(std::clamp(std::isfinite(hour) ? hour : 12.0, 0.0, 24.0));
  }
}

// ---------------------------------------------------------------- baseline and change check

QVariantMap TeamCreate::_capture_sky() const {
  return _editor.collect_sky_data ? _editor.collect_sky_data() : QVariantMap();
}

QVariantMap TeamCreate::_capture_lighting() const {
  if (!_editor.get_time_of_day) return QVariantMap();
  return QVariantMap{{QStringLiteral("time"), std::clamp(_editor.get_time_of_day(), 0.0, 24.0)}};
}

namespace {

// The ids in model order and their fingerprints alike. With a previous
// order, the ids are only copied once they stop following it: mostly the
// blocks stand where they stood, and the list is then that order itself.
void fingerprints(GameMain* gm, QList<QString>* order, QList<quint64>* values, const QList<QString>* previous = nullptr) {
  order->clear();
  values->clear();
  if (!gm) return;
  values->reserve(gm->blocks.size());
  bool following = previous != nullptr;
  for (const GameMain::BlockRef& ref : gm->blocks) {
    engine::MeshNode* node = ref.data();
    if (!node) continue;
    const BlockRecord* record = gm->block_record(node);
    if (!record || record->id.isEmpty()) continue;
    const qsizetype at = values->size();
    if (following && (at >= previous->size() || (*previous)[at] != record->id)) {
      following = false;
      order->reserve(gm->blocks.size());
      order->append(previous->first(at));
    }
    if (!following) order->append(record->id);
    values->append(team_block_fingerprint(*record, *node));
  }
  if (following) *order = values->size() == previous->size() ? *previous : previous->first(values->size());
}

}  // namespace

void TeamCreate::_take_baseline() {
  GameMain* gm = _editor.game_main ? _editor.game_main() : nullptr;
  QList<QString> order;
  QList<quint64> values;
  fingerprints(gm, &order, &values);
  _baseline.set_blocks(std::move(order), std::move(values));
  _baseline.rows_hash = _rows_hash(gm);
  _baseline.sky_hash = team_text_hash(engine::Json::write(_capture_sky()));
  _baseline.time_hash = team_text_hash(engine::Json::write(_capture_lighting()));
  // The baseline is the world as it stands: nothing told before it is unsent.
  _unsent = Unsent();
}

quint64 TeamCreate::_rows_hash(GameMain* gm) const {
  if (!gm) return 0;
  return team_text_hash(engine::Json::write(
      QVariantMap{{QStringLiteral("entities"), gm->entities_data()}, {QStringLiteral("scripts"), gm->_duplicate_scripts()}}));
}

void TeamCreate::_on_edit(const EditChange& change) {
  // A partner's change joined the baseline as it was applied; without a
  // baseline (no session yet) the one taken later holds every change.
  if (change.from_partner || !_has_baseline) return;
  if (change.all_of(EditChange::Blocks)) {
    _unsent.all_blocks = true;
  } else if (change.touches(EditChange::Blocks) && !_unsent.all_blocks) {
    for (const QStringList* ids : {&change.added, &change.changed, &change.removed}) {
      for (const QString& id : *ids) _unsent.ids.insert(id);
    }
  }
  if (change.touches(EditChange::Entities) || change.touches(EditChange::Scripts)) _unsent.rows = true;
}

void TeamCreate::_tell_partner_change(EditChange change) {
  change.from_partner = true;
  if (Edits* door = _editor.edits.data()) door->announce(change);
}

void TeamCreate::_told_blocks(GameMain* gm, const QSet<QString>& ids, QVariantList* changed, QVariantList* removed) {
  for (const QString& id : ids) {
    engine::MeshNode* node = id.isEmpty() ? nullptr : gm->get_block_by_id(id);
    const BlockRecord* record = node ? gm->block_record(node) : nullptr;
    const auto known = _baseline.index.constFind(id);
    const bool in_baseline = known != _baseline.index.constEnd();
    if (!record) {
      // Gone, or never a block (a model or a script the door named).
      if (!in_baseline) continue;
      _baseline.remove_block(id);
      removed->append(id);
      continue;
    }
    const quint64 value = team_block_fingerprint(*record, *node);
    if (in_baseline && _baseline.values[known.value()] == value) continue;
    const QVariantMap data = gm->get_block_data(id);
    if (data.isEmpty()) continue;
    _baseline.set_block(id, value);
    changed->append(data);
  }
}

void TeamCreate::_all_blocks(GameMain* gm, QVariantList* changed, QVariantList* removed) {
  QList<QString> order;
  QList<quint64> values;
  fingerprints(gm, &order, &values, &_baseline.order);
  // Mostly the blocks stand where they stood: compared place by place,
  // looked up by id only once the order differs.
  bool same_order = order.size() == _baseline.order.size();
  QList<qsizetype> changed_at;
  for (qsizetype i = 0; i < order.size(); ++i) {
    if (same_order && _baseline.order[i] != order[i]) same_order = false;
    if (same_order) {
      if (_baseline.values[i] != values[i]) changed_at.append(i);
      continue;
    }
    const auto it = _baseline.index.constFind(order[i]);
    if (it == _baseline.index.constEnd() || _baseline.values[it.value()] != values[i]) changed_at.append(i);
  }
  for (const qsizetype i : std::as_const(changed_at)) {
    const QVariantMap record = gm->get_block_data(order[i]);
    if (!record.isEmpty()) changed->append(record);
  }
  if (!same_order) {
    QSet<QString> now(order.cbegin(), order.cend());
    for (const QString& id : std::as_const(_baseline.order)) {
      if (!id.isEmpty() && !now.contains(id)) removed->append(id);
    }
  }
  if (changed->isEmpty() && removed->isEmpty()) return;
  if (same_order) {
    for (const qsizetype i : std::as_const(changed_at)) _baseline.values[i] = values[i];
  } else {
    _baseline.set_blocks(std::move(order), std::move(values));
  }
}

void TeamCreate::_change_check() {
  GameMain* gm = _editor.game_main ? _editor.game_main() : nullptr;
  if (!_has_baseline) {
    _take_baseline();
    _has_baseline = true;
    return;
  }
  const Unsent unsent = std::exchange(_unsent, Unsent());
  if (gm && (unsent.all_blocks || !unsent.ids.isEmpty())) {
    QVariantList changed;
    QVariantList removed;
    if (unsent.all_blocks) _all_blocks(gm, &changed, &removed);
    else _told_blocks(gm, unsent.ids, &changed, &removed);
    if (!changed.isEmpty() || !removed.isEmpty()) _send_blocks(changed, removed);
  }
  // Without a door nothing tells the sky and the hour: compared at every check.
  const bool sky_news = unsent.sky || !_editor.edits;
  if (gm && (unsent.rows || sky_news)) {
    const QVariantMap sky = _capture_sky();
    const QVariantMap lighting = _capture_lighting();
    const quint64 sky_hash = sky_news ? team_text_hash(engine::Json::write(sky)) : _baseline.sky_hash;
    const quint64 time_hash = sky_news ? team_text_hash(engine::Json::write(lighting)) : _baseline.time_hash;
    const quint64 rows_hash = unsent.rows ? _rows_hash(gm) : _baseline.rows_hash;
    if (rows_hash != _baseline.rows_hash || sky_hash != _baseline.sky_hash || time_hash != _baseline.time_hash) {
      _baseline.rows_hash = rows_hash;
      _baseline.sky_hash = sky_hash;
      _baseline.time_hash = time_hash;
      QVariantMap meta{{QStringLiteral("entities"), gm->entities_data()},
                       {QStringLiteral("scripts"), gm->_duplicate_scripts()},
                       {QStringLiteral("sky"), sky},
                       {QStringLiteral("lighting"), lighting}};
      if (engine::Json::write(meta).size() + 64 > NetworkManager::MAX_MESSAGE_BYTES) {
        engine::print_warning(QStringLiteral("Raru Vivudi: the world's components and scripts are too large to send."));
      } else {
        _send_change(QStringLiteral("tc_world_meta"), meta);
      }
    }
  }
}

// The transport drops what a guest sends above its limit: blocks go in as
// many messages as they need, removals with the first.
void TeamCreate::_send_blocks(const QVariantList& changed, const QVariantList& removed) {
  const qsizetype budget = NetworkManager::MAX_MESSAGE_BYTES / 2;
  QVariantList part;
  qsizetype size = engine::Json::write(removed).size();
  QVariantList ids = removed;
  auto flush = [&] {
    _send_change(QStringLiteral("tc_blocks"), QVariantMap{{QStringLiteral("blocks"), part}, {QStringLiteral("ids"), ids}});
    part.clear();
    ids.clear();
    size = 2;
  };
  for (const QVariant& record : changed) {
    const qsizetype n = engine::Json::write(record).size() + 1;
    if (!part.isEmpty() && size + n > budget) flush();
    part.append(record);
    size += n;
  }
  if (!part.isEmpty() || !ids.isEmpty()) flush();
}

void TeamCreate::_send_change(const QString& type, const QVariantMap& payload) {
  if (!_network) return;
  if (_role == QLatin1String("host")) _send_to_guests(type, payload);
  else if (_role == QLatin1String("guest")) _network->send_to(1, type, payload);
}

// ---------------------------------------------------------------- applying changes

QVariantMap TeamCreate::checked_change(const QString& type, const QVariantMap& data) {
  QVariantMap out;
  if (type == QLatin1String("tc_blocks") || type == QLatin1String("tc_remove")) {
    QVariantList ids;
    for (const QVariant& id : list_of(data, "ids")) {
      if (id.typeId() == QMetaType::QString && !id.toString().isEmpty()) ids.append(id);
    }
    out.insert(QStringLiteral("ids"), ids);
    if (type == QLatin1String("tc_blocks")) {
      QVariantList blocks;
      for (const QVariant& record : list_of(data, "blocks")) {
        // Read as the world model reads a file's records, written back whole.
        if (has_text_id(record)) blocks.append(BlockRecord::read(record.toMap()).to_entry());
      }
      out.insert(QStringLiteral("blocks"), blocks);
    }
    return out;
  }
  QVariantList entities;
  for (const QVariant& e : list_of(data, "entities")) {
    if (has_text_id(e) && EntityRecords::is_known_type(e.toMap().value(QStringLiteral("Type")).toString()))
      entities.append(e);
  }
  QVariantList scripts;
  for (const QVariant& s : list_of(data, "scripts")) {
    if (has_text_id(s)) scripts.append(s);
  }
  out.insert(QStringLiteral("entities"), entities);
  out.insert(QStringLiteral("scripts"), scripts);
  const QVariant sky = data.value(QStringLiteral("sky"));
  out.insert(QStringLiteral("sky"), engine::is_map(sky) ? sky.toMap() : QVariantMap());
  const QVariant lighting = data.value(QStringLiteral("lighting"));
  out.insert(QStringLiteral("lighting"), engine::is_map(lighting) ? lighting.toMap() : QVariantMap());
  return out;
}

void TeamCreate::_apply_change(const QString& type, const QVariantMap& data) {
  GameMain* gm = _editor.game_main ? _editor.game_main() : nullptr;
  if (!gm) return;
  // The door tells what else the change moved, unnamed.
  std::optional<Edits::Below> below;
  if (Edits* door = _editor.edits.data()) below.emplace(*door);
  EditChange told;
  if (type == QLatin1String("tc_blocks") || type == QLatin1String("tc_remove")) {
    QStringList touched;
    if (type == QLatin1String("tc_blocks")) {
      for (const QVariant& record : list_of(data, "blocks")) {
        if (!engine::is_map(record)) continue;
        const QString id = record.toMap().value(QStringLiteral("Id")).toString();
        const bool had = gm->get_block_by_id(id) != nullptr;
        if (!gm->apply_block_data(record)) continue;
        touched.append(id);
        (had ? told.changed : told.added).append(id);
      }
    }
    for (const QVariant& id : list_of(data, "ids")) {
      if (gm->get_block_by_id(id.toString())) told.removed.append(id.toString());
      gm->remove_block_by_id(id.toString());
      touched.append(id.toString());
    }
    if (!told.added.isEmpty() || !told.changed.isEmpty() || !told.removed.isEmpty()) told.parts = EditChange::Blocks;
    // A partner's record is written whole.
    if (!told.changed.isEmpty()) told.fields = ~0u;
    _tell_partner_change(told);
    _refresh_baseline_for(touched);
    return;
  }
  const QVariantList entities = list_of(data, "entities");
  const QVariantList scripts = list_of(data, "scripts");
  // A meta that only moves the hour (the day cycle sends one every check)
  // names no row, and is not gone through row by row.
  const QVariantList entities_before = gm->entities_data();
  const QVariantList scripts_before = gm->_duplicate_scripts();
  const bool rows_change = entities != entities_before || scripts != scripts_before;
  gm->apply_entities_and_scripts(entities, scripts);
  gm->_rebuild_component_nodes();
  told.parts = EditChange::Entities | EditChange::Scripts;
  if (rows_change && (!name_rows(entities_before, gm->entities_data(), told) ||
                      !name_rows(scripts_before, gm->_duplicate_scripts(), told))) {
    told.untold = told.parts;
  }
  // A partner's record is written whole.
  if (!told.changed.isEmpty()) told.fields = ~0u;
  _tell_partner_change(told);
  below.reset();
  _apply_sky_and_time(data.value(QStringLiteral("sky")), data.value(QStringLiteral("lighting")));
  // Meta is whole: what was applied is what the baseline now holds.
  _baseline.rows_hash = _rows_hash(gm);
  _baseline.sky_hash = team_text_hash(engine::Json::write(_capture_sky()));
  _baseline.time_hash = team_text_hash(engine::Json::write(_capture_lighting()));
}

// Only the blocks a remote change touched join the baseline, so a local
// change not yet sent still differs from it at the next check.
void TeamCreate::_refresh_baseline_for(const QStringList& ids) {
  if (!_has_baseline) return;
  GameMain* gm = _editor.game_main ? _editor.game_main() : nullptr;
  if (!gm) return;
  for (const QString& id : ids) {
    engine::MeshNode* node = gm->get_block_by_id(id);
    const BlockRecord* record = node ? gm->block_record(node) : nullptr;
    if (!record) _baseline.remove_block(id);
    else _baseline.set_block(id, team_block_fingerprint(*record, *node));
  }
}

void TeamCreate::_clear_sync() {
  _baseline = TeamBaseline();
  _has_baseline = false;
  _unsent = Unsent();
  _sync_timer = 0.0;
  _presence_timer = 0.0;
  _snap_parts.clear();
  _snap_chars = 0;
  _snap_failed = false;
  _snap_total = 0;
}
