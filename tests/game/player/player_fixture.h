/*
 * Sets up a scene with its own physics for each test and takes it down again. A test builds
 * blocks, spawns a Player and steps frames by hand; the player gets its held keys through a
 * callback, so what a test writes to keys counts from the next call. Wheel, key, button and
 * pointer events go straight to unhandled_input as Qt events.
 */
#pragma once

// A small world of game blocks with its own physics, and a local player in it
// whose held keys the test sets.

#include "engine/core/node.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "game/player.h"
#include "support/console_capture.h"
#include "support/test_util.h"
#include "world/world_builder.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <functional>

// Runs a function in every physics frame before the player moves (a block
// moved by a script, for example).
class FrameHook : public engine::Node {
public:
  explicit FrameHook(std::function<void()> fn) : engine::Node(QStringLiteral("FrameHook")), _fn(std::move(fn)) {}
  void ready() override { set_physics_process(true); }
  void physics_process(double) override { _fn(); }

private:
  std::function<void()> _fn;
};

// A rig that only reports measures and remembers what it was asked.
class StubRig : public PlayerRig {
public:
  StubRig() : PlayerRig(QStringLiteral("StubRig")) {}
  bool build_from_blocks(const QVariantList& blocks) override {
    built_from = blocks;
    return true;
  }
  double top_from_center() const override { return top; }
  double bottom_from_center() const override { return bottom; }
  engine::vec3 part_size(const QString& key) const override {
    return key == QLatin1String("torso") ? torso : engine::vec3(0.0f);
  }
  engine::vec3 body_size() const override { return body; }
  double eye_height() const override { return eye; }
  void animate(double, double speed01, bool on_floor, double, double) override {
    ++animate_calls;
    last_speed01 = speed01;
    last_on_floor = on_floor;
  }
  void set_sitting(bool s) override { sitting = s; }
  void apply_appearance(const QString& skin, const QString&, const QString&, const QVariantMap&, const QString&) override {
    applied_skin = skin;
  }
  QList<engine::MeshNode*> part_nodes() const override { return {}; }

  // The built-in model's measures.
  double top = 0.5;
  double bottom = -0.7;
  engine::vec3 torso{0.35f, 0.5f, 0.15f};
  engine::vec3 body{0.65f, 1.2f, 0.15f};
  double eye = 0.4625;

  QVariantList built_from;
  int animate_calls = 0;
  double last_speed01 = 0.0;
  bool last_on_floor = false;
  bool sitting = false;
  QString applied_skin;
};

class PlayerTest : public ::testing::Test {
protected:
  static constexpr float FRAME = 1.0f / 60.0f;

  void SetUp() override {
    world = new engine::Node3D(QStringLiteral("TestScene"));
    // Physics is attached before the world joins the tree, so it is in place for whatever is added
    // later.
    engine::PhysicsWorld::attach(world);
    zvtest::tree().root()->add_child(world);
  }
  void TearDown() override {
    // queue_free only marks the world; the frame pumped next frees it, so the next test starts
    // without it.
    world->queue_free();
    zvtest::pump_frames(1);
  }

  engine::MeshNode* block(const QString& id, const engine::vec3& pos, const engine::vec3& size, const QString& type = "Cube",
                          bool anchored = true) {
    QVariantMap r{{"Type", type},     {"X", pos.x},      {"Y", pos.y},      {"Z", pos.z},
                  {"SizeX", size.x},  {"SizeY", size.y}, {"SizeZ", size.z}, {"Anchored", anchored}};
    // An empty id leaves the key out, which is how a test gets a block without an id.
    if (!id.isEmpty()) r.insert("Id", id);
    return WorldBuilder::build_block(world, r);
  }
  // A wide floor whose top is the plane y = 0.
  engine::MeshNode* floor() { return block("floor", engine::vec3(0.0f, -0.5f, 0.0f), engine::vec3(80.0f, 1.0f, 80.0f)); }

  // A player standing on what lies under `at` (it falls there for a few frames).
  Player* spawn(const engine::vec3& at = engine::vec3(0.0f, 0.7f, 0.0f), bool with_rig = false) {
    PlayerServices s;
    // Both callbacks capture the fixture, so it has to outlive the player; keys is copied out at
    // each call.
    s.keys = [this] { return keys; };
    if (with_rig) s.make_rig = [this] { return rig = new StubRig(); };
    auto* p = new Player(std::move(s));
    p->set_position(at);
    world->add_child(p);
    // Twenty frames are a third of a second; with nothing below, the player is already falling
    // when this returns.
    zvtest::tree().step_frames(20);
    return p;
  }
  static void frames(int n) { zvtest::tree().step_frames(n); }
  static engine::vec3 flat(const engine::vec3& v) { return engine::vec3(v.x, 0.0f, v.z); }

  static void wheel(Player* p, int notches) {
    // Qt counts 120 units to a wheel notch, so -2 notches send -240.
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    engine::InputEvent ev{&e, false};
    p->unhandled_input(ev);
  }
  static bool key(Player* p, int k, bool repeat = false) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeat);
    // The event lives on the stack, so the pointer is valid only during the call; the result says
    // whether the player took the key.
    engine::InputEvent ev{&e, false};
    p->unhandled_input(ev);
    return ev.handled;
  }
  static bool button(Player* p, Qt::MouseButton b, bool press) {
    QMouseEvent e(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), b,
                  press ? b : Qt::NoButton, Qt::NoModifier);
    engine::InputEvent ev{&e, false};
    p->unhandled_input(ev);
    return ev.handled;
  }
  static bool move_pointer(Player* p, const QPointF& global) {
    QMouseEvent e(QEvent::MouseMove, global, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    engine::InputEvent ev{&e, false};
    p->unhandled_input(ev);
    return ev.handled;
  }

  engine::Node3D* world = nullptr;
  PlayerKeys keys;
  // The newest stub made, null until a player is spawned with one. It is not owned here and goes
  // stale when its player is freed.
  StubRig* rig = nullptr;
  zvtest::ConsoleCapture console;
};
