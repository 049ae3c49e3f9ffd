#pragma once

#include "zollua/zol_object.h"

// The self-test's stand-in for the players object: only its field "local",
// a table whose field alive is true.
class LocalFieldMock : public ZolObject {
public:
  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  QString zol_label() const override { return QStringLiteral("LocalFieldMock"); }
};
