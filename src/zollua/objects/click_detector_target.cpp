/*
 * Holds the table of four click fields that the shared component code walks to answer property
 * reads, property writes and getter or setter calls, so each row fully describes one
 * script-visible setting.
 */
#include "zollua/objects/click_detector_target.h"

const std::vector<ComponentTarget::Field>& ClickDetectorTarget::fields() const {
  static const std::vector<Field> f = {
      {{"leftclick"}, "LeftClick", Rule::Flag, 1, -NO_LIMIT, NO_LIMIT, {}, {}, "get_leftclick", "set_leftclick"},
      {{"rightclick"}, "RightClick", Rule::Flag, 1, -NO_LIMIT, NO_LIMIT, {}, {}, "get_rightclick", "set_rightclick"},
      {{"wheelclick"}, "WheelClick", Rule::Flag, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_wheelclick", "set_wheelclick"},
      {{"maxdistance"}, "MaxDistance", Rule::Number, 50, 0, NO_LIMIT, {}, {}, "get_maxdistance", "set_maxdistance"},
  };
  return f;
}
