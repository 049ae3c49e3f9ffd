#pragma once

#include "zollua/objects/world_host.h"
#include "zollua/zol_object.h"

#include <QString>
#include <QVariantMap>
#include <vector>

// Anything with a place in the instance tree: name and class as bound, and the
// tree methods (under a PascalCase and a snake_case name) over the host's
// child lists and parent links, asked afresh at every use.
class InstanceBase : public ZolObject {
public:
  // Where the object's children and parent come from.
  enum class Tree { None, Bound, WorldRoot };

  // Walks stop after this many steps even when the host's parent links loop.
  static constexpr int MAX_WALK = 100000;

  InstanceBase() = default;

  // Gives the object its name, class and tree from the host record of id.
  void bind(WorldHost* host, const QString& id, const QVariantMap& record);
  // The world root: children are the host's top-level instances, no parent.
  void make_world_root(WorldHost* host, const QString& name);

  QString zol_instance_name() const { return _h_name; }
  QString zol_instance_class() const { return _h_class; }
  // A new object on every call; nil without a parent.
  ZolValue zol_instance_parent() const;
  const QString& instance_id() const { return _id; }
  Tree tree() const { return _tree; }
  WorldHost* host() const { return _host.get(); }

  bool is_a(const QString& cls) const { return class_is_a(_h_class, cls); }
  static bool class_is_a(const QString& object_class, const QString& cls);

  // Tree methods, callable from C++ as well.
  ZolValue find_first_child(const QString& name, bool recursive) const;
  ZolValue find_first_child_of_class(const QString& cls, bool recursive) const;
  ZolValue find_first_ancestor(const QString& name) const;
  ZolValue find_first_ancestor_of_class(const QString& cls) const;
  ZolValue get_children() const;
  ZolValue get_descendants() const;
  QString get_full_name() const;

  bool zol_is_instance() const override { return true; }
  bool zol_has_child(const QString& name_or_class, bool of_class) override;
  bool zol_has_method(const QString& name) const override;
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;
  QString zol_label() const override;

  static bool is_tree_method(const QString& name);

protected:
  // Drops a leading instance object (the colon form).
  static std::vector<ZolValue> drop_instance_self(const std::vector<ZolValue>& args);

  QString _h_name;
  QString _h_class = QStringLiteral("Instance");

private:
  struct Child {
    QString id;
    QVariantMap record;
  };
  enum class Match { Name, Class };

  // The children that become objects, in host order (records fetched once).
  bool list_children(WorldHost* host, const QString& id, std::vector<Child>& out) const;
  bool own_children(std::vector<Child>& out) const;
  static bool matches(const QVariantMap& record, Match how, const QString& what);
  ZolValue find_child(Match how, const QString& what, bool recursive) const;
  ZolValue find_ancestor(Match how, const QString& what) const;

  ZolWeak<WorldHost> _host;
  QString _id;
  Tree _tree = Tree::None;
};
