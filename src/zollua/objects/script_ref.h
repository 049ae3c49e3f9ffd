#pragma once

#include "zollua/zol_object.h"

#include <QString>

// The running script itself (global "script"): its id, name, parent id and
// the parent object made once when the script started.
class ScriptRef : public ZolObject {
public:
  ScriptRef(QString id, QString name, QString parent_id, ZolValue parent)
      : _id(std::move(id)), _name(std::move(name)), _parent_id(std::move(parent_id)), _parent(std::move(parent)) {}

  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  // Writes are ignored.
  bool zol_offers_set_prop() const override { return true; }
  void zol_set_prop(const QString& name, const ZolValue& value) override {}
  bool zol_has_method(const QString& name) const override;
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;
  QString zol_label() const override { return _name; }

private:
  QString _id;
  QString _name;
  QString _parent_id;
  ZolValue _parent;
};
