// The shipped elevator world played by its own scripts, with a world host
// made from the sample project the way the game serves one.

#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "zollua/objects/world_host.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/selftest/zollua_checks.h"
#include "zollua/zollua_runtime.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The project's blocks, entities and scripts as an instance tree; block
// records live here and take every script write.
class ProjectHost : public WorldHost {
public:
  // Blocks, entities and scripts are added in that order, and it becomes the order in which
  // children are listed. A block's instance record carries just four fields, with its full record
  // kept in _blocks; an entity's record is stored whole in both maps, and later writes change the
  // copy in _entities.
  explicit ProjectHost(const QVariantMap& project) {
    for (const QVariant& b : project.value("blocks").toList()) {
      const QVariantMap r = b.toMap();
      const QString id = r.value("Id").toString();
      _blocks.insert(id, std::make_shared<QVariantMap>(r));
      add(id, {{"Id", id}, {"Name", r.value("Name")}, {"Type", "Block"}, {"ParentId", r.value("ParentId")}});
    }
    for (const QVariant& e : project.value("entities").toList()) {
      const QVariantMap r = e.toMap();
      _entities.insert(r.value("Id").toString(), r);
      add(r.value("Id").toString(), r);
    }
    for (const QVariant& s : project.value("scripts").toList()) {
      const QVariantMap r = s.toMap();
      scripts.append(r);
      add(r.value("Id").toString(),
          {{"Id", r.value("Id")}, {"Name", r.value("Name")}, {"Type", "Script"}, {"ParentId", r.value("ParentId")}});
    }
  }

  std::optional<QVariantMap> zollua_get_instance(const QString& id) override { return _instances.value(id); }
  // Walks _order because a QHash has no stable order of its own. An id without children, known or
  // not, gives an empty list.
  std::optional<QStringList> zollua_get_children(const QString& id) override {
    QStringList out;
    for (const QString& c : _order) {
      if (_instances[c].value("ParentId").toString() == id) out.append(c);
    }
    return out;
  }
  // The record wraps the shared map itself, so what a script writes through it is what block()
  // reads afterwards. Ids of entities and scripts give null.
  std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) override {
    const std::shared_ptr<QVariantMap> b = _blocks.value(id);
    return b ? ZolMapRecord::of(b) : nullptr;
  }
  QVariantMap get_entity(const QString& id) override { return _entities.value(id); }
  bool update_value_property(const QString& id, const QString& key, const QVariant& value) override {
    // Tested through value(), which leaves the map alone; operator[] would insert an empty record
    // for an unknown id. Such an id has no Type and is refused here.
    if (_entities.value(id).value("Type") != "Value") return false;
    QVariantMap& e = _entities[id];
    // Only the Value key is converted to the entity's declared ValueType; other keys are stored as
    // they come.
    if (key == "Value") e.insert(key, convert_value(value, normalize_value_type(e.value("ValueType"))));
    else e.insert(key, value);
    return true;
  }
  bool update_text_property(const QString& id, const QString& key, const QVariant& value) override {
    if (_entities.value(id).value("Type") != "TextLabel") return false;
    _entities[id].insert(key, value);
    return true;
  }

  // The id must be that of a block in the project, as the pointer is used unchecked. entity()
  // below gives an invalid QVariant for an unknown id instead.
  QVariant block(const QString& id, const char* key) const { return _blocks.value(id)->value(key); }
  QVariant entity(const QString& id, const char* key) const { return _entities.value(id).value(key); }

  QVariantList scripts;

private:
  // Keeps _order and _instances in step. Ids must be unique across blocks, entities and scripts,
  // or the repeated one would be listed twice with the later record.
  void add(const QString& id, const QVariantMap& record) {
    _order.append(id);
    _instances.insert(id, record);
  }

  QStringList _order;
  QHash<QString, QVariantMap> _instances;
  QHash<QString, std::shared_ptr<QVariantMap>> _blocks;
  QHash<QString, QVariantMap> _entities;
};

// Starts all scripts of the sample project in one runtime over a shared host. The host is declared
// before the runtime and so outlives it, which matters because the script globals hold a bare
// pointer to the host.
class ElevatorWorld : public ::testing::Test {
protected:
  void SetUp() override {
    const engine::Json::ParseResult doc =
        engine::Json::parse(engine::Resources::read(ZolLuaChecks::SAMPLE_PROJECT).value_or(QByteArray()));
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    host = std::make_unique<ProjectHost>(doc.value.toMap());
    // Set before the first script starts, so that errors raised while starting are collected too.
    runtime.on_error = [this](const QString& e) { errors << e; };
    // Every script gets what the game hands its scripts: the world, its own
    // script object over its parent block, the appearance of that block and an output.
    for (const QVariant& s : host->scripts) {
      const QVariantMap r = s.toMap();
      ScriptGlobals g;
      g.host = host.get();
      ScriptInfo info;
      info.id = r.value("Id").toString();
      info.name = r.value("Name").toString();
      info.parent_id = r.value("ParentId").toString();
      info.parent_block = ZolLuaAPI::create_instance_for_host(host.get(), info.parent_id);
      g.script = info;
      g.values.emplace_back("apperance", ZolLuaAPI::create_appearance(info.parent_block));
      g.values.emplace_back("output", ZolLuaAPI::create_output([this](const QString& l) { printed << l; }));
      const RunScriptResult started = runtime.run_script(info.id, r.value("Source").toString(), g);
      // A fatal failure in SetUp keeps the test body from running, so the test never plays a world
      // with a script missing.
      ASSERT_TRUE(started.ok) << info.name.toStdString() << ": " << started.error.toStdString();
    }
    // Lets the scripts set the label and the button colours before the test reads them.
    frames(10);
  }

  void frames(int n) {
    // The step is fixed, so frames(30) is half a second of game time however fast the machine is.
    for (int i = 0; i < n; ++i) runtime.process_frame(1.0 / 60.0);
  }
  // Frames until the car stands at the floor, at most ten seconds of them.
  bool ride_to(int floor) {
    for (int i = 0; i < 600; ++i) {
      // Checked before each frame, so a car already at the floor costs none. This watches the
      // current_floor entity and not the car's height, which is why the test runs 20 more frames
      // before it compares car_y().
      if (host->entity("current_floor", "Value").toInt() == floor) return true;
      frames(1);
    }
    return false;
  }
  double car_y() const { return host->block("car", "Y").toDouble(); }
  QString label() const { return host->entity("floor_label", "Text").toString(); }

  std::unique_ptr<ProjectHost> host;
  ZolLuaRuntime runtime;
  QStringList errors;
  QStringList printed;
};

}  // namespace

TEST_F(ElevatorWorld, ACallSendsTheCarUpAndTheOtherButtonBringsItBack) {
  EXPECT_EQ(label(), "Floor 1");
  EXPECT_EQ(host->block("button_low", "Color").toString().toLower(), "#ff4040");
  EXPECT_DOUBLE_EQ(car_y(), 0.25);

  EXPECT_EQ(runtime.emit_event("button_low", "OnClick"), 1);
  frames(30);
  EXPECT_GT(car_y(), 0.25);
  // Half a second into the ride the car must be strictly between its two resting heights, 0.25 at
  // floor 1 and 8.0 at floor 2.
  EXPECT_LT(car_y(), 8.0);
  EXPECT_EQ(label(), "Floor 1 > 2");
  EXPECT_EQ(host->block("button_low", "Color").toString(), "#ffff00");

  // A click on the way changes nothing.
  runtime.emit_event("button_high", "OnClick");
  // Gives the click time to take effect, so an unchanged target means it was ignored and not
  // merely still waiting.
  frames(2);
  EXPECT_EQ(host->entity("target_floor", "Value").toInt(), 2);

  ASSERT_TRUE(ride_to(2));
  frames(20);
  EXPECT_NEAR(car_y(), 8.0, 1e-4);
  EXPECT_EQ(label(), "Floor 2");
  EXPECT_EQ(host->block("button_low", "Color").toString(), "#ff4040");
  EXPECT_TRUE(printed.contains("main: arrived at floor 2")) << printed.join('\n').toStdString();

  runtime.emit_event("button_high", "OnClick");
  ASSERT_TRUE(ride_to(1));
  frames(20);
  EXPECT_NEAR(car_y(), 0.25, 1e-4);
  EXPECT_EQ(label(), "Floor 1");
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // The project has four scripts, and all of them must still be alive after both rides.
  EXPECT_EQ(runtime.active_count(), 4);
}
