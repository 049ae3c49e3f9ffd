/*
 * Walks a program's constants and those of its nested functions, replacing each text by the equal
 * key object of the first table that holds it. Globals are searched first, then the tables in
 * globals by position.
 */
#include "zollua/zollua_shared_names.h"

#include "zollua/zol_table.h"

#include <vector>

namespace {

void share(LuaFunctionProto& p, const std::vector<const ZolTable*>& tables) {
  for (ZolValue& k : p.constants) {
    if (!k.is_text()) continue;
    for (const ZolTable* t : tables) {
      const int64_t i = t->find(k);
      if (i >= 0) {
        k = t->key_at(i);
        break;
      }
    }
  }
  for (const auto& child : p.protos) share(*child, tables);
}

}  // namespace

void zol_share_names(LuaFunctionProto& program, const ZolTable& globals) {
  std::vector<const ZolTable*> tables{&globals};
  for (int64_t i = 0; i < globals.size(); ++i) {
    const ZolValue& v = globals.value_at(i);
    if (v.kind() == ZolKind::Table) tables.push_back(v.table());
  }
  share(program, tables);
}
