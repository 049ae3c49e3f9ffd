#pragma once

#include "engine/math/color.h"
#include "zollua/zol_value.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Node;
}
class WorldHost;
class WorldDayCycle;
class ZolBlockServices;
class ZolRecord;

// The component fields of a block object, one per component kind: each gives
// the block's first component of that kind as a script object, or nil.
struct BlockComponentProviders {
  using Provider = std::function<ZolValue()>;
  Provider light, sound, text, click, physicsmove, weld, value;

  // Every field from one lookup by the component's type ("Light" ...).
  static BlockComponentProviders by_type(const std::function<ZolValue(const QString& type)>& find);
};

// The script object model: factories of every object a script can reach, the
// value printer and the colour reader. Never instantiated.
class ZolLuaAPI {
public:
  ZolLuaAPI() = delete;

  using Logger = std::function<void(const QString& line)>;

  // The block material names, exactly as records spell them.
  static const QStringList MATERIAL_NAMES;
  static bool is_valid_material(const QString& name);

  // --- globals of every script
  static ZolValue create_output(Logger logger = {});
  static ZolValue create_appearance(const ZolValue& target = {});
  static ZolValue create_script_ref(const QString& script_id, const QString& script_name,
                                    const QString& parent_id, const ZolValue& parent = {});
  static ZolValue create_daycycle(WorldDayCycle* cycle = nullptr);
  static ZolValue create_player_target(WorldHost* host);
  static ZolValue create_players_target(WorldHost* host);

  // --- blocks and components
  // An unbound block object over a node and a record (both optional). A null
  // record gives the object an empty one of its own.
  static ZolValue create_block_target(engine::Node* node = nullptr, std::shared_ptr<ZolRecord> record = nullptr,
                                      std::function<void()> changed = {}, BlockComponentProviders providers = {});
  // The same over a record kept as a dictionary.
  static ZolValue create_block_target(engine::Node* node, std::shared_ptr<QVariantMap> record,
                                      std::function<void()> changed = {}, BlockComponentProviders providers = {});
  // Nil unless the host's entity record for id has exactly that type.
  static ZolValue create_light_target(WorldHost* host, const QString& entity_id);
  static ZolValue create_sound_target(WorldHost* host, const QString& entity_id);
  static ZolValue create_text_target(WorldHost* host, const QString& entity_id);
  static ZolValue create_click_target(WorldHost* host, const QString& entity_id);
  static ZolValue create_physicsmove_target(WorldHost* host, const QString& entity_id);
  static ZolValue create_weld_target(WorldHost* host, const QString& entity_id);
  static ZolValue create_value_target(WorldHost* host, const QString& entity_id);
  // The factory of an entity type ("Light" ...); nil for other types.
  static ZolValue create_component_target(const QString& type, WorldHost* host, const QString& entity_id);

  // --- the instance tree
  static ZolValue create_world_target(WorldHost* host, const QString& world_name = QStringLiteral("World"));
  // Gives an existing tree object its name, class and tree from the host.
  static void bind_hierarchy(const ZolValue& target, WorldHost* host, const QString& instance_id);
  // A new object for an instance id, or nil.
  static ZolValue create_instance_for_host(WorldHost* host, const QString& instance_id);
  // The same when the instance record is already at hand.
  static ZolValue create_instance_from_record(WorldHost* host, const QString& instance_id, const QVariantMap& record);

  // --- helpers
  // The arguments without a leading self (the colon form passes the object
  // first): dropped when there is one more argument than the dot form takes.
  static std::vector<ZolValue> strip_self(const std::vector<ZolValue>& args, const ZolObject* self, size_t dot_count);
  static QString value_to_string(const ZolValue& v);
  static engine::Color parse_color(const QString& text);
  // "#" and six lower-case hexadecimal digits.
  static QString color_to_text(const engine::Color& c);

  // Gives every script runtime the object model's output, appearance, day
  // cycle, script and world objects. Done once at start-up; calling it again
  // is harmless.
  static void install_std_objects();

  // The world code behind block objects (materials, block physics); the
  // program installs it once, before scripts run. Null restores the default.
  static void set_block_services(ZolBlockServices* services);
  static ZolBlockServices& block_services();
};
