#pragma once

#include "zollua/zol_value.h"

#include <QString>
#include <vector>

// A script object: a world thing that scripts reach through fields and a fixed
// list of script methods. The object model derives its classes from this;
// every operation has a default meaning "not offered".
class ZolObject : public ZolHeapObject {
public:
  ZolObject() : ZolHeapObject(ZolKind::Object) {}

  // Field reads: asked with the key as text; nil falls back to the script methods.
  virtual bool zol_offers_get_prop() const { return false; }
  virtual ZolValue zol_get_prop(const QString& name) { return {}; }
  // Field writes; without the operation every write is ignored.
  virtual bool zol_offers_set_prop() const { return false; }
  virtual void zol_set_prop(const QString& name, const ZolValue& value) {}
  // The fixed list of script methods, and calling one (args as the script passed
  // them, the object itself first in the colon form). A call with an argument
  // count the method does not accept gives nil.
  virtual bool zol_has_method(const QString& name) const { return false; }
  virtual ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) {
    return {};
  }
  // Instance objects: the machine's waits for a child ask whether a direct child
  // of that name (or, with of_class, of that class) exists now.
  virtual bool zol_is_instance() const { return false; }
  virtual bool zol_has_child(const QString& name_or_class, bool of_class) { return false; }
  // How the object reads in text.
  virtual QString zol_label() const { return QStringLiteral("[object]"); }
};
