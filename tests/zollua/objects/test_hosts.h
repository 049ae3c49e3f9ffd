/*
 * Gives tests in-memory hosts, a player and a day cycle to put behind the script objects.
 * HierarchyMock answers tree queries from a table of records, and EntityHost adds a second table
 * for entity fields and a third for block data. Property writes change the entity table and are
 * logged in updates, so a test can check both the stored result and the call that made it. The
 * player and day cycle keep their state in plain members that tests can set or read back.
 */
#pragma once

#include "zollua/objects/world_day_cycle.h"
#include "zollua/objects/world_host.h"
#include "zollua/objects/world_player.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace zoltest {

// A fixed instance table: "engine" (Block), "model" (Model), "part" (Block
// under model), "light" (Light under engine); "late" after add_late(). It
// offers the tree, no block node, an empty block record and nothing else.
class HierarchyMock : public WorldHost {
public:
  // An empty parent id puts a record at the top level, so asking for the children of "" gives
  // engine and model.
  HierarchyMock() {
    add("engine", "Engine", "Block", "");
    add("model", "Model", "Model", "");
    add("part", "Part", "Block", "model");
    add("light", "Light", "Light", "engine");
  }

  void add(const QString& id, const QString& name, const QString& type, const QString& parent) {
    // The hash has no stable order, so the ids are also kept in a list and children come back in
    // the order they were added. Adding an id twice would list it twice.
    _order.append(id);
    _records.insert(id, QVariantMap{{"Id", id}, {"Name", name}, {"Type", type}, {"ParentId", parent}});
  }
  void add_late() { add("late", "Late", "Block", ""); }
  // The id list is untouched, so a moved record keeps its place relative to its new siblings.
  void set_parent(const QString& id, const QString& parent) { _records[id]["ParentId"] = parent; }

  std::optional<QVariantMap> zollua_get_instance(const QString& id) override {
    ++instance_calls;
    // An unknown id gives an optional that holds an empty map, not an empty optional, so callers
    // have to look at the map itself.
    return _records.value(id);
  }
  std::optional<QStringList> zollua_get_children(const QString& id) override {
    QStringList out;
    for (const QString& c : _order) {
      if (_records[c].value("ParentId").toString() == id) out.append(c);
    }
    return out;
  }
  std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) override {
    // Each call makes a new record, so nothing written to one is seen through the next.
    return std::make_shared<ZolMapRecord>();
  }

  int instance_calls = 0;

protected:
  QStringList _order;
  QHash<QString, QVariantMap> _records;
};

// The tree plus entity records, live block records, sounds and movers, with
// the hosts' value normalisation. Updates are recorded.
class EntityHost : public HierarchyMock {
public:
  struct Update {
    QString kind, id, key;
    QVariant value;
  };

  void add_entity(const QString& id, const QString& type, const QString& parent, QVariantMap fields = {}) {
    add(id, id, type, parent);
    // The three identity fields are written after the caller's own, so they win over entries of
    // the same name in fields. The id also serves as the display name.
    fields.insert("Id", id);
    fields.insert("Type", type);
    fields.insert("ParentId", parent);
    _entities.insert(id, fields);
  }
  // An unknown id gets an empty record here. The reference is into the hash, so don't hold it
  // while adding entities.
  QVariantMap& entity(const QString& id) { return _entities[id]; }
  // The map is made on first use and then shared, so a test holding it sees writes made through
  // zollua_get_block_meta, and the other way round.
  std::shared_ptr<QVariantMap> block_record(const QString& id) {
    auto& r = _meta[id];
    if (!r) r = std::make_shared<QVariantMap>();
    return r;
  }

  QVariantMap get_entity(const QString& id) override { return _entities.value(id); }
  std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) override { return ZolMapRecord::of(block_record(id)); }
  std::optional<Changed> zollua_block_changed(const QString& id) override {
    // The callback keeps its own copy of the id but points at this host, so it must not be called
    // after the host is gone.
    return Changed([this, id] { changed.append(id); });
  }

  bool update_light_property(const QString& id, const QString& k, const QVariant& v) override {
    return store("Light", id, k, v);
  }
  bool update_sound_property(const QString& id, const QString& k, const QVariant& v) override {
    return store("Sound", id, k, v);
  }
  bool update_text_property(const QString& id, const QString& k, const QVariant& v) override {
    return store("TextLabel", id, k, v);
  }
  bool update_click_property(const QString& id, const QString& k, const QVariant& v) override {
    return store("ClickDetector", id, k, v);
  }
  bool update_physicsmove_property(const QString& id, const QString& k, const QVariant& v) override {
    return store("PhysicsMove", id, k, v);
  }
  bool update_weld_property(const QString& id, const QString& k, const QVariant& v) override {
    return store("Weld", id, k, v);
  }
  bool update_value_property(const QString& id, const QString& k, const QVariant& v) override {
    if (!_entities.contains(id) || _entities[id].value("Type") != "Value") return false;
    QVariantMap& e = _entities[id];
    if (k == "ValueType") {
      const QString t = normalize_value_type(v);
      e.insert("ValueType", t);
      // Changing the type converts the value already held, so the two fields stay in step.
      e.insert("Value", convert_value(e.value("Value"), t));
    } else if (k == "Value") {
      e.insert("Value", convert_value(v, normalize_value_type(e.value("ValueType"))));
    } else {
      e.insert(k, v);
    }
    // The log keeps the value as it was passed in, while the entity holds the converted one.
    updates.push_back({"Value", id, k, v});
    return true;
  }
  // The assignment sits behind the id check, so an unknown id returns false and leaves the flag
  // alone. One flag serves all sounds, whatever id is asked about.
  bool sound_play(const QString& id) override { return _entities.contains(id) && (playing = true); }
  // The negation turns the assigned false into true, so stopping a known sound reports success.
  bool sound_stop(const QString& id) override { return _entities.contains(id) && !(playing = false); }
  bool sound_is_playing(const QString& id) override { return playing; }
  double get_physicsmove_velocity(const QString& id) override { return mover_speed; }
  engine::vec3 get_physicsmove_forward(const QString& id) override { return engine::vec3(1, 0, 0); }
  WorldPlayer* player() override { return local_player; }

  std::vector<Update> updates;
  QStringList changed;
  bool playing = false;
  double mover_speed = 3.5;
  WorldPlayer* local_player = nullptr;

private:
  bool store(const char* kind, const QString& id, const QString& k, const QVariant& v) {
    // A missing entity or one of another type is refused before anything is stored or logged.
    if (!_entities.contains(id) || _entities[id].value("Type") != kind) return false;
    _entities[id].insert(k, v);
    updates.push_back({kind, id, k, v});
    return true;
  }

  QHash<QString, QVariantMap> _entities;
  QHash<QString, std::shared_ptr<QVariantMap>> _meta;
};

class FakePlayer : public WorldPlayer {
public:
  double health() const override { return hp; }
  double max_health() const override { return 100; }
  bool is_dead() const override { return hp <= 0; }
  engine::vec3 world_position() const override { return pos; }
  QString node_name() const override { return "Hero"; }
  // Damage stops at 0 and healing at 100, but set_health stores its value unclamped.
  void take_damage(double a) override { hp = std::max(0.0, hp - a); }
  void heal(double a) override { hp = std::min(100.0, hp + a); }
  void kill() override { hp = 0; }
  void set_health(double v) override { hp = v; }
  void respawn() override { hp = 100; }
  bool freeze_to(engine::Node* node) override {
    // The node is stored even when it is null, and the result then is false.
    frozen_to = node;
    return node != nullptr;
  }
  bool freeze_at(const engine::vec3& p) override {
    frozen_at = p;
    return true;
  }
  void unfreeze() override { frozen_to = nullptr; }

  double hp = 100;
  engine::vec3 pos{1, 2, 3};
  engine::Node* frozen_to = nullptr;
  engine::vec3 frozen_at{0.0f};
};

class FakeDayCycle : public WorldDayCycle {
public:
  // Hours are held within 0 to 24, both ends included, so 30 becomes 24.
  void set_hour(double h) override { _hour = std::clamp(h, 0.0, 24.0); }
  void set_day_length(double s) override { length = s; }
  void set_paused(bool p) override { _paused = p; }
  double hour() const override { return _hour; }
  bool paused() const override { return _paused; }
  double length = 240;

private:
  double _hour = 8;
  bool _paused = false;
};

}  // namespace zoltest
