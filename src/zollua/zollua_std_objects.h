#pragma once

#include "zollua/zol_value.h"

#include <QString>
#include <functional>

class WorldHost;

// Factories of the script objects every script's globals hold (output,
// appearance, day cycle, script, world root). The object model installs them
// once; a factory left empty leaves its global unset.
struct ZolLuaStdObjects {
  using Logger = std::function<void(const QString& line)>;

  std::function<ZolValue(Logger logger)> create_output;
  std::function<ZolValue()> create_appearance;  // without a target
  std::function<ZolValue()> create_daycycle;    // without a day-cycle node
  std::function<ZolValue(const QString& id, const QString& name, const QString& parent_id,
                         const ZolValue& parent)>
      create_script_ref;
  std::function<ZolValue(WorldHost* host)> create_world_target;

  static ZolLuaStdObjects& instance();
};
