/*
 * Answers "local" with a new table on each read; other names give nil.
 */
#include "zollua/selftest/local_field_mock.h"

#include "zollua/zol_table.h"

ZolValue LocalFieldMock::zol_get_prop(const QString& name) {
  if (name != QLatin1String("local")) return {};
  ZolValue t = ZolValue::new_table();
  t.table()->set("alive", ZolValue::boolean(true));
  return t;
}
