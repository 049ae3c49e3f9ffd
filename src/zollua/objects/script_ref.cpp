/*
 * Serves the values handed over when the object was made, and answers class checks for a script.
 * Names are case-sensitive, and unknown ones give an empty value.
 */
#include "zollua/objects/script_ref.h"

#include "zollua/objects/zollua_api.h"

ZolValue ScriptRef::zol_get_prop(const QString& name) {
  if (name == QLatin1String("parent")) return _parent;
  if (name == QLatin1String("Name")) return ZolValue::text(_name);
  if (name == QLatin1String("Id")) return ZolValue::text(_id);
  if (name == QLatin1String("ParentId")) return ZolValue::text(_parent_id);
  if (name == QLatin1String("ClassName") || name == QLatin1String("className")) return ZolValue::text("Script");
  return {};
}

bool ScriptRef::zol_has_method(const QString& name) const {
  return name == QLatin1String("IsA") || name == QLatin1String("is_a");
}

ZolValue ScriptRef::zol_call_method(const QString& name, const std::vector<ZolValue>& raw) {
  if (!zol_has_method(name)) return {};
  std::vector<ZolValue> args = raw;
  // Drops the object that the colon form script:IsA("Script") puts first. The test goes by type,
  // so another ScriptRef in first place is dropped too.
  if (!args.empty() && args[0].kind() == ZolKind::Object && dynamic_cast<ScriptRef*>(args[0].object())) {
    args.erase(args.begin());
  }
  // A missing class name gives an empty value, not false.
  if (args.empty()) return {};
  const QString cls = ZolLuaAPI::value_to_string(args[0]);
  return ZolValue::boolean(cls == QLatin1String("Script") || cls == QLatin1String("LuaSourceContainer") ||
                           cls == QLatin1String("Instance"));
}
