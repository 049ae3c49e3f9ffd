#pragma once

#include "zollua/zol_value.h"

#include <QVariant>

// Another value a host hands out (a colour, a vector): compared by content and
// printed as the platform prints it.
class ZolHostValue : public ZolHeapObject {
public:
  explicit ZolHostValue(QVariant v) : ZolHeapObject(ZolKind::Host), value(std::move(v)) {}
  QVariant value;
};
