#pragma once

#include "zollua/lua_function_proto.h"

class ZolTable;

// Gives a program's texts that name globals or fields of the tables held in
// globals (math.floor) the very key objects of those tables, so a remembered
// place is checked in one compare instead of by the bytes of an equal text.
// Only for a program not yet prepared: fused code may point at its constants.
void zol_share_names(LuaFunctionProto& program, const ZolTable& globals);
