/*
 * Answers the fixed fields before looking for a child, so a child called Name or Parent can't be
 * reached as a field.
 */
#include "zollua/objects/instance_ref.h"

ZolValue InstanceRef::zol_get_prop(const QString& name) {
  if (name == QLatin1String("Name")) return ZolValue::text(_h_name);
  if (name == QLatin1String("ClassName") || name == QLatin1String("className")) return ZolValue::text(_h_class);
  if (name == QLatin1String("parent") || name == QLatin1String("Parent")) return zol_instance_parent();
  return find_first_child(name, false);
}
