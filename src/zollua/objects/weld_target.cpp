/*
 * Lists the two text fields that a weld offers scripts, in one static table shared by all welds.
 */
#include "zollua/objects/weld_target.h"

const std::vector<ComponentTarget::Field>& WeldTarget::fields() const {
  static const std::vector<Field> f = {
      {{"c0"}, "C0", Rule::Text, 0, -NO_LIMIT, NO_LIMIT, "", {}, "get_c0", "set_c0"},
      {{"c1"}, "C1", Rule::Text, 0, -NO_LIMIT, NO_LIMIT, "", {}, "get_c1", "set_c1"},
  };
  return f;
}
