/*
 * Builds the objects that scripts hold and returns them as script values. A component object is
 * made only after the host's record confirms its type, and an object for the instance tree is also
 * bound to its host, id and record before it is handed out. Requests that cannot be met give nil,
 * not an error. The runtime gets at several of these factories through ZolLuaStdObjects, which is
 * filled during static initialisation. Block services are one pointer shared by the whole program,
 * with a default object behind it.
 */
#include "zollua/objects/zollua_api.h"

#include "engine/math/color_text.h"
#include "zollua/objects/appearance.h"
#include "zollua/objects/block_target.h"
#include "zollua/objects/click_detector_target.h"
#include "zollua/objects/day_cycle_ref.h"
#include "zollua/objects/instance_ref.h"
#include "zollua/objects/light_target.h"
#include "zollua/objects/output.h"
#include "zollua/objects/physics_move_target.h"
#include "zollua/objects/player_target.h"
#include "zollua/objects/players_target.h"
#include "zollua/objects/script_ref.h"
#include "zollua/objects/sound_target.h"
#include "zollua/objects/text_label_target.h"
#include "zollua/objects/value_target.h"
#include "zollua/objects/weld_target.h"
#include "zollua/objects/world_host.h"
#include "zollua/objects/zol_block_services.h"
#include "zollua/zol_host_value.h"
#include "zollua/zol_ops.h"
#include "zollua/zol_string.h"
#include "zollua/zollua_std_objects.h"

#include <QPointer>

namespace {

// The static inside the function is built at the first call, so it is ready even if another file
// asks for it during static initialisation.
ZolBlockServices& default_services() {
  static ZolBlockServices s;
  return s;
}

// Not owned: the object set here has to outlive its use, or be replaced by null before it is
// destroyed.
ZolBlockServices* g_services = nullptr;

// Reads the entity record first and creates T only if its "Type" equals T::TYPE. The id of a sound
// passed to create_light_target thus gives nil, as do an unknown id and a null host.
template <class T>
ZolValue make_component(WorldHost* host, const QString& id) {
  if (!host) return {};
  const QVariantMap rec = host->get_entity(id);
  if (rec.isEmpty() || rec.value(QStringLiteral("Type")).toString() != QLatin1String(T::TYPE)) return {};
  return ZolValue::heap(new T(host, id));
}

}  // namespace

const QStringList ZolLuaAPI::MATERIAL_NAMES = {
    QStringLiteral("Plastic"),  QStringLiteral("Smooth"),    QStringLiteral("Concrete"),
    QStringLiteral("Bricks"),   QStringLiteral("Wood"),      QStringLiteral("Grass"),
    QStringLiteral("Wool"),     QStringLiteral("Granite"),   QStringLiteral("Dried Mud"),
    QStringLiteral("Platform Edge Line"), QStringLiteral("Glass"), QStringLiteral("Neon"),
};

// The match is exact and case-sensitive: "Wood" is valid, "wood" is not.
bool ZolLuaAPI::is_valid_material(const QString& name) { return MATERIAL_NAMES.contains(name); }

ZolValue ZolLuaAPI::create_output(Logger logger) { return ZolValue::heap(new Output(std::move(logger))); }

ZolValue ZolLuaAPI::create_appearance(const ZolValue& target) { return ZolValue::heap(new Appearance(target)); }

ZolValue ZolLuaAPI::create_script_ref(const QString& script_id, const QString& script_name, const QString& parent_id,
                                      const ZolValue& parent) {
  return ZolValue::heap(new ScriptRef(script_id, script_name, parent_id, parent));
}

ZolValue ZolLuaAPI::create_daycycle(WorldDayCycle* cycle) { return ZolValue::heap(new DayCycleRef(cycle)); }

ZolValue ZolLuaAPI::create_player_target(WorldHost* host) { return ZolValue::heap(new PlayerTarget(host)); }

ZolValue ZolLuaAPI::create_players_target(WorldHost* host) { return ZolValue::heap(new PlayersTarget(host)); }

ZolValue ZolLuaAPI::create_block_target(engine::Node* node, std::shared_ptr<ZolRecord> record,
                                        std::function<void()> changed, BlockComponentProviders providers) {
  return ZolValue::heap(new BlockTarget(node, std::move(record), std::move(changed), std::move(providers)));
}

ZolValue ZolLuaAPI::create_block_target(engine::Node* node, std::shared_ptr<QVariantMap> record,
                                        std::function<void()> changed, BlockComponentProviders providers) {
  // The wrapper shares the caller's map instead of copying it, so the block's writes show up
  // there; a null map is replaced by a new empty one.
  return create_block_target(node, ZolMapRecord::of(std::move(record)), std::move(changed), std::move(providers));
}

ZolValue ZolLuaAPI::create_light_target(WorldHost* host, const QString& id) { return make_component<LightTarget>(host, id); }
ZolValue ZolLuaAPI::create_sound_target(WorldHost* host, const QString& id) { return make_component<SoundTarget>(host, id); }
ZolValue ZolLuaAPI::create_text_target(WorldHost* host, const QString& id) {
  return make_component<TextLabelTarget>(host, id);
}
ZolValue ZolLuaAPI::create_click_target(WorldHost* host, const QString& id) {
  return make_component<ClickDetectorTarget>(host, id);
}
ZolValue ZolLuaAPI::create_physicsmove_target(WorldHost* host, const QString& id) {
  return make_component<PhysicsMoveTarget>(host, id);
}
ZolValue ZolLuaAPI::create_weld_target(WorldHost* host, const QString& id) { return make_component<WeldTarget>(host, id); }
ZolValue ZolLuaAPI::create_value_target(WorldHost* host, const QString& id) { return make_component<ValueTarget>(host, id); }

BlockComponentProviders BlockComponentProviders::by_type(const std::function<ZolValue(const QString&)>& find) {
  // The outer lambda refers to find only while by_type runs. Each provider it returns carries its
  // own copy of find and of the type text, because the providers outlive this call.
  auto of = [&find](const char* type) { return [find, t = QString::fromLatin1(type)] { return find(t); }; };
  BlockComponentProviders p;
  p.light = of(LightTarget::TYPE);
  p.sound = of(SoundTarget::TYPE);
  p.text = of(TextLabelTarget::TYPE);
  p.click = of(ClickDetectorTarget::TYPE);
  p.physicsmove = of(PhysicsMoveTarget::TYPE);
  p.weld = of(WeldTarget::TYPE);
  p.value = of(ValueTarget::TYPE);
  return p;
}

// Type names are compared exactly. Nil means either an unknown type or an entity that the host
// does not confirm, and create_instance_from_record treats both alike.
ZolValue ZolLuaAPI::create_component_target(const QString& type, WorldHost* host, const QString& id) {
  if (type == QLatin1String(LightTarget::TYPE)) return create_light_target(host, id);
  if (type == QLatin1String(SoundTarget::TYPE)) return create_sound_target(host, id);
  if (type == QLatin1String(TextLabelTarget::TYPE)) return create_text_target(host, id);
  if (type == QLatin1String(ClickDetectorTarget::TYPE)) return create_click_target(host, id);
  if (type == QLatin1String(PhysicsMoveTarget::TYPE)) return create_physicsmove_target(host, id);
  if (type == QLatin1String(WeldTarget::TYPE)) return create_weld_target(host, id);
  if (type == QLatin1String(ValueTarget::TYPE)) return create_value_target(host, id);
  return {};
}

ZolValue ZolLuaAPI::create_world_target(WorldHost* host, const QString& world_name) {
  auto* root = new InstanceRef;
  root->make_world_root(host, world_name.isEmpty() ? QStringLiteral("World") : world_name);
  return ZolValue::heap(root);
}

// Attaches an object that already exists to its place in the tree. Values that are not an
// InstanceBase are left alone without an error.
void ZolLuaAPI::bind_hierarchy(const ZolValue& target, WorldHost* host, const QString& instance_id) {
  if (!host || target.kind() != ZolKind::Object) return;
  auto* inst = dynamic_cast<InstanceBase*>(target.object());
  if (!inst) return;
  std::optional<QVariantMap> rec = host->zollua_get_instance(instance_id);
  // Only nullopt, an operation the host does not offer, stops here; an empty record for an unknown
  // id is still passed to bind.
  if (!rec) return;
  inst->bind(host, instance_id, *rec);
}

ZolValue ZolLuaAPI::create_instance_for_host(WorldHost* host, const QString& instance_id) {
  // The empty id stands for the top level, whose object comes from create_world_target.
  if (!host || instance_id.isEmpty()) return {};
  std::optional<QVariantMap> rec = host->zollua_get_instance(instance_id);
  if (!rec) return {};
  return create_instance_from_record(host, instance_id, *rec);
}

ZolValue ZolLuaAPI::create_instance_from_record(WorldHost* host, const QString& id, const QVariantMap& record) {
  // Hosts answer an unknown id with an empty record, so such an id ends as nil here.
  if (!host || id.isEmpty() || record.isEmpty()) return {};
  const QString type = record.value(QStringLiteral("Type")).toString();
  ZolValue obj;
  if (type == QLatin1String("Block")) {
    engine::Node* node = host->zollua_get_block_node(id);
    std::shared_ptr<ZolRecord> meta = host->zollua_get_block_meta(id);
    std::function<void()> changed;
    // The host's answer has three forms. A callback is wrapped, an empty function leaves changed
    // empty so that nothing is called, and nullopt falls back to refreshing the block's node,
    // provided there is one.
    if (std::optional<WorldHost::Changed> cb = host->zollua_block_changed(id)) {
      // The host's callback may hold the host: it runs only while the host lives.
      if (*cb) {
        changed = [h = ZolWeak<WorldHost>(host), f = std::move(*cb)]() {
          if (h) f();
        };
      }
    } else if (node) {
      // A script can keep the block longer than the host or the node exists. The host is therefore
      // held through ZolWeak and the node through QPointer, and the refresh is skipped once either
      // is gone.
      changed = [h = ZolWeak<WorldHost>(host), n = QPointer<engine::Node>(node)]() {
        if (WorldHost* live = h.get(); live && n) live->refresh_block_from_meta(n.data());
      };
    }
    auto* block = new BlockTarget(node, std::move(meta), std::move(changed), {});
    block->use_tree_components();
    obj = ZolValue::heap(block);
  } else {
    obj = create_component_target(type, host, id);
  }
  // A type without a class of its own still becomes a plain InstanceRef, so it keeps its place in
  // the tree. The same happens to a record of type "Light" or the like if get_entity does not
  // confirm it; only a record with no type gives nil.
  if (obj.is_nil()) {
    if (type.isEmpty()) return {};
    obj = ZolValue::heap(new InstanceRef);
  }
  // The cast is unchecked: it relies on every class created above deriving from InstanceBase, and
  // a class added to create_component_target must do so too.
  static_cast<InstanceBase*>(obj.object())->bind(host, id, record);
  return obj;
}

// The same text as the runtime's tostring.
QString ZolLuaAPI::value_to_string(const ZolValue& v) { return ZolOps::qtext_of(v); }

engine::Color ZolLuaAPI::parse_color(const QString& text) { return engine::ColorText::parse(text); }

// Each channel is written as two lower-case hex digits, padded with 0: the bytes 255, 128 and 0
// give "#ff8000". Without the padding the 0 would take one digit and shift the format.
QString ZolLuaAPI::color_to_text(const engine::Color& c) {
  return QStringLiteral("#%1%2%3")
      .arg(engine::Color::to_byte(c.r), 2, 16, QLatin1Char('0'))
      .arg(engine::Color::to_byte(c.g), 2, 16, QLatin1Char('0'))
      .arg(engine::Color::to_byte(c.b), 2, 16, QLatin1Char('0'));
}

// Lets a method be called with a dot or a colon. The first argument is dropped only if there is
// exactly one more than dot_count and it is this very object. With dot_count 1, (self, x) becomes
// (x), while (self) alone stays, since there the object is the argument itself.
std::vector<ZolValue> ZolLuaAPI::strip_self(const std::vector<ZolValue>& args, const ZolObject* self, size_t dot_count) {
  if (args.size() == dot_count + 1 && args[0].kind() == ZolKind::Object && args[0].object() == self) {
    return std::vector<ZolValue>(args.begin() + 1, args.end());
  }
  return args;
}

// Null brings back the defaults. The choice is made in each block_services() call, so a change
// counts from the next call on, but a reference obtained earlier still points to the old object.
void ZolLuaAPI::set_block_services(ZolBlockServices* services) { g_services = services; }

ZolBlockServices& ZolLuaAPI::block_services() { return g_services ? *g_services : default_services(); }

// Runs from the initialiser of g_installed below, so ZolLuaStdObjects::instance() has to be usable
// before main(). A repeated call just assigns the same functions again.
void ZolLuaAPI::install_std_objects() {
  ZolLuaStdObjects& o = ZolLuaStdObjects::instance();
  o.create_output = [](ZolLuaStdObjects::Logger logger) { return create_output(std::move(logger)); };
  o.create_appearance = [] { return create_appearance(); };
  o.create_daycycle = [] { return create_daycycle(); };
  o.create_script_ref = [](const QString& id, const QString& name, const QString& parent_id, const ZolValue& parent) {
    return create_script_ref(id, name, parent_id, parent);
  };
  o.create_world_target = [](WorldHost* host) { return create_world_target(host); };
}

namespace {
// Every program that uses the object model has it installed before main().
const bool g_installed = (ZolLuaAPI::install_std_objects(), true);
}  // namespace
