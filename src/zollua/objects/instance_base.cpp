/*
 * Answers tree questions from scripts (children, descendants, ancestors, full name, class tests)
 * by asking the host for records by id. Searches start from the id and tree mode set by bind or
 * make_world_root. Downward searches get their records through list_children, upward ones follow
 * ParentId, and matches become script objects through ZolLuaAPI. An object's own name and class
 * are copies, while its parent and children are looked up at each call. The multi-level walks keep
 * a set of seen ids and a cap, so a loop in the parent links cannot hold them.
 */
#include "zollua/objects/instance_base.h"

#include "zollua/objects/zollua_api.h"
#include "zollua/zol_table.h"

#include <QSet>
#include <utility>

namespace {

const QString K_NAME = QStringLiteral("Name");
const QString K_TYPE = QStringLiteral("Type");
const QString K_PARENT = QStringLiteral("ParentId");

enum class TreeMethod {
  FindFirstChild, FindFirstChildOfClass, FindFirstAncestor, FindFirstAncestorOfClass,
  WaitForChild, WaitForChildOfClass, GetChildren, GetDescendants, GetFullName, IsA,
};

// Maps both spellings of each method to one action. The WhichIsA names share the OfClass action
// because matches already accepts base classes through class_is_a. Lookup is case-sensitive.
const QHash<QString, TreeMethod>& tree_methods() {
  static const QHash<QString, TreeMethod> m = {
      {QStringLiteral("FindFirstChild"), TreeMethod::FindFirstChild},
      {QStringLiteral("find_first_child"), TreeMethod::FindFirstChild},
      {QStringLiteral("FindFirstChildOfClass"), TreeMethod::FindFirstChildOfClass},
      {QStringLiteral("find_first_child_of_class"), TreeMethod::FindFirstChildOfClass},
      {QStringLiteral("FindFirstChildWhichIsA"), TreeMethod::FindFirstChildOfClass},
      {QStringLiteral("find_first_child_which_is_a"), TreeMethod::FindFirstChildOfClass},
      {QStringLiteral("FindFirstAncestor"), TreeMethod::FindFirstAncestor},
      {QStringLiteral("find_first_ancestor"), TreeMethod::FindFirstAncestor},
      {QStringLiteral("FindFirstAncestorOfClass"), TreeMethod::FindFirstAncestorOfClass},
      {QStringLiteral("find_first_ancestor_of_class"), TreeMethod::FindFirstAncestorOfClass},
      {QStringLiteral("WaitForChild"), TreeMethod::WaitForChild},
      {QStringLiteral("wait_for_child"), TreeMethod::WaitForChild},
      {QStringLiteral("WaitForChildOfClass"), TreeMethod::WaitForChildOfClass},
      {QStringLiteral("wait_for_child_of_class"), TreeMethod::WaitForChildOfClass},
      {QStringLiteral("GetChildren"), TreeMethod::GetChildren},
      {QStringLiteral("get_children"), TreeMethod::GetChildren},
      {QStringLiteral("GetDescendants"), TreeMethod::GetDescendants},
      {QStringLiteral("get_descendants"), TreeMethod::GetDescendants},
      {QStringLiteral("GetFullName"), TreeMethod::GetFullName},
      {QStringLiteral("get_full_name"), TreeMethod::GetFullName},
      {QStringLiteral("IsA"), TreeMethod::IsA},
      {QStringLiteral("is_a"), TreeMethod::IsA},
  };
  return m;
}

// A missing key reads the same as an empty value, which callers take to mean no type or no parent.
QString record_text(const QVariantMap& r, const QString& key) {
  auto it = r.constFind(key);
  return it == r.constEnd() ? QString() : it->toString();
}

bool is_instance_value(const ZolValue& v) {
  return v.kind() == ZolKind::Object && dynamic_cast<InstanceBase*>(v.object()) != nullptr;
}

// Keys start at 1 as Lua expects: three items fill keys 1 to 3. Callers leave nil items out
// beforehand, so the sequence has no gaps.
ZolValue list_table(std::vector<ZolValue>&& items) {
  ZolValue t = ZolValue::new_table();
  for (size_t i = 0; i < items.size(); ++i) t.table()->set(ZolValue::integer(int64_t(i) + 1), std::move(items[i]));
  return t;
}

}  // namespace

// Copies name and class out of the record. A later rename in the host does not reach zol_label or
// the last part of get_full_name until bind runs again.
void InstanceBase::bind(WorldHost* host, const QString& id, const QVariantMap& record) {
  _host = host;
  _id = id;
  _tree = Tree::Bound;
  _h_name = record_text(record, K_NAME);
  const QString type = record_text(record, K_TYPE);
  _h_class = type.isEmpty() ? QStringLiteral("Instance") : type;
}

void InstanceBase::make_world_root(WorldHost* host, const QString& name) {
  _host = host;
  // The empty id stands for the top level, so own_children lists the top-level instances for the
  // world root. Upward searches accept only Tree::Bound and so never start from here.
  _id.clear();
  _tree = Tree::WorldRoot;
  _h_name = name;
  _h_class = QStringLiteral("World");
}

// Relations are listed flat, with no recursion. A "Block" is a "Part" and a "PVInstance", but an
// object whose class is "Part" is not a "Block". A new class must name each of its base classes
// here.
bool InstanceBase::class_is_a(const QString& object_class, const QString& cls) {
  if (cls == object_class || cls == QLatin1String("Instance")) return true;
  if (object_class == QLatin1String("Block")) {
    return cls == QLatin1String("Part") || cls == QLatin1String("BasePart") || cls == QLatin1String("PVInstance");
  }
  if (object_class == QLatin1String("Model")) return cls == QLatin1String("PVInstance");
  if (object_class == QLatin1String("Script")) return cls == QLatin1String("LuaSourceContainer");
  return false;
}

// False means the host gave no list; true with an empty out means there are no usable children.
// Since out is cleared first, callers may read it after either answer.
bool InstanceBase::list_children(WorldHost* host, const QString& id, std::vector<Child>& out) const {
  out.clear();
  if (!host) return false;
  std::optional<QStringList> ids = host->zollua_get_children(id);
  if (!ids) return false;
  out.reserve(size_t(ids->size()));
  for (const QString& child : *ids) {
    if (child.isEmpty()) continue;  // "" is the top level, never a child
    std::optional<QVariantMap> rec = host->zollua_get_instance(child);
    // Only records with a type become objects.
    if (!rec || rec->isEmpty() || record_text(*rec, K_TYPE).isEmpty()) continue;
    out.push_back({child, std::move(*rec)});
  }
  return true;
}

bool InstanceBase::own_children(std::vector<Child>& out) const {
  if (_tree == Tree::None) {
    out.clear();
    return false;
  }
  return list_children(_host.get(), _id, out);
}

// An empty name matches a record that has no Name, and the class "Instance" matches every record.
bool InstanceBase::matches(const QVariantMap& record, Match how, const QString& what) {
  if (how == Match::Name) return record_text(record, K_NAME) == what;
  return class_is_a(record_text(record, K_TYPE), what);
}

// Reads the record again, so the answer follows a change of parent. A top-level instance gives
// nil, not the world root.
ZolValue InstanceBase::zol_instance_parent() const {
  WorldHost* host = _host.get();
  if (_tree != Tree::Bound || !host) return {};
  std::optional<QVariantMap> rec = host->zollua_get_instance(_id);
  if (!rec) return {};
  const QString parent = record_text(*rec, K_PARENT);
  if (parent.isEmpty()) return {};
  return ZolLuaAPI::create_instance_for_host(host, parent);
}

ZolValue InstanceBase::find_child(Match how, const QString& what, bool recursive) const {
  WorldHost* host = _host.get();
  std::vector<Child> children;
  // This also fails on a null host, so host can be used without a check from here on.
  if (!own_children(children)) return {};
  for (const Child& c : children) {
    if (matches(c.record, how, what)) return ZolLuaAPI::create_instance_from_record(host, c.id, c.record);
  }
  if (!recursive) return {};
  // Each level: all direct children first, then each child's subtree in order.
  // A loop in the host's parent links is cut at the first repeat.
  QSet<QString> seen;
  seen.insert(_id);
  // The direct children have been tested above; marking them keeps them from being tested or
  // expanded again if they turn up deeper.
  for (const Child& c : children) seen.insert(c.id);
  struct Frame {
    std::vector<Child> children;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({std::move(children), 0});
  int steps = 0;
  // The cap counts finished frames as well as expanded children. Reaching it gives nil, the same
  // answer as no match.
  while (!stack.empty() && ++steps < MAX_WALK) {
    Frame& top = stack.back();
    if (top.next >= top.children.size()) {
      stack.pop_back();
      continue;
    }
    // The id is copied and next advanced before the push_back below, which may move the frames and
    // leave top dangling. Order by example: with children A and B, a match under A's child A1 is
    // found before one directly under B.
    const QString id = top.children[top.next++].id;
    std::vector<Child> level;
    // A child whose list cannot be had is passed over; the search goes on with its siblings.
    if (!list_children(host, id, level)) continue;
    std::vector<Child> fresh;
    fresh.reserve(level.size());
    for (Child& c : level) {
      if (seen.contains(c.id)) continue;
      if (matches(c.record, how, what)) return ZolLuaAPI::create_instance_from_record(host, c.id, c.record);
      seen.insert(c.id);
      fresh.push_back(std::move(c));
    }
    if (!fresh.empty()) stack.push_back({std::move(fresh), 0});
  }
  return {};
}

// Climbs by ParentId, reading each record afresh. The starting instance is never tested itself,
// and its id in seen ends the climb if the links lead back to it.
ZolValue InstanceBase::find_ancestor(Match how, const QString& what) const {
  WorldHost* host = _host.get();
  if (_tree != Tree::Bound || !host) return {};
  QSet<QString> seen;
  seen.insert(_id);
  QString id = _id;
  for (int steps = 0; steps < MAX_WALK; ++steps) {
    std::optional<QVariantMap> rec = host->zollua_get_instance(id);
    if (!rec) return {};
    const QString parent = record_text(*rec, K_PARENT);
    if (parent.isEmpty() || seen.contains(parent)) return {};
    seen.insert(parent);
    std::optional<QVariantMap> prec = host->zollua_get_instance(parent);
    // A parent without a usable record ends the climb, even if a match lies above it.
    if (!prec || prec->isEmpty() || record_text(*prec, K_TYPE).isEmpty()) return {};
    if (matches(*prec, how, what)) return ZolLuaAPI::create_instance_from_record(host, parent, *prec);
    id = parent;
  }
  return {};
}

ZolValue InstanceBase::find_first_child(const QString& name, bool recursive) const {
  return find_child(Match::Name, name, recursive);
}

ZolValue InstanceBase::find_first_child_of_class(const QString& cls, bool recursive) const {
  return find_child(Match::Class, cls, recursive);
}

ZolValue InstanceBase::find_first_ancestor(const QString& name) const { return find_ancestor(Match::Name, name); }

ZolValue InstanceBase::find_first_ancestor_of_class(const QString& cls) const {
  return find_ancestor(Match::Class, cls);
}

ZolValue InstanceBase::get_children() const {
  WorldHost* host = _host.get();
  std::vector<Child> children;
  // The result can be ignored because children is left empty on failure; scripts then get an empty
  // table, not nil.
  own_children(children);
  std::vector<ZolValue> items;
  items.reserve(children.size());
  for (const Child& c : children) {
    ZolValue o = ZolLuaAPI::create_instance_from_record(host, c.id, c.record);
    if (!o.is_nil()) items.push_back(std::move(o));
  }
  return list_table(std::move(items));
}

ZolValue InstanceBase::get_descendants() const {
  WorldHost* host = _host.get();
  std::vector<ZolValue> items;
  std::vector<Child> children;
  if (!own_children(children)) return list_table({});
  // Depth first, each child before its own descendants; an instance met again
  // (a loop in the parent links) is skipped with its subtree.
  QSet<QString> seen;
  seen.insert(_id);
  struct Frame {
    std::vector<Child> children;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({std::move(children), 0});
  // The cap counts collected objects, not steps. The walk still ends when few objects are made,
  // because each id is expanded at most once. If A holds A1 and B follows A, the result is A, A1,
  // B.
  while (!stack.empty() && int(items.size()) < MAX_WALK) {
    Frame& top = stack.back();
    if (top.next >= top.children.size()) {
      stack.pop_back();
      continue;
    }
    // Moving the child out leaves an emptied slot, which is not read again because next has
    // already passed it.
    Child c = std::move(top.children[top.next++]);
    if (seen.contains(c.id)) continue;
    seen.insert(c.id);
    ZolValue o = ZolLuaAPI::create_instance_from_record(host, c.id, c.record);
    // A child that yields no object is left out of the list, but its own children are still
    // visited below.
    if (!o.is_nil()) items.push_back(std::move(o));
    std::vector<Child> level;
    if (list_children(host, c.id, level) && !level.empty()) stack.push_back({std::move(level), 0});
  }
  return list_table(std::move(items));
}

// Starts with the name stored at binding and prepends each parent's current name, so "Wheel"
// inside "Car" gives "Car.Wheel". If the climb stops early, the part gathered so far is returned.
// The world root's name is not added, since an empty ParentId ends the loop.
QString InstanceBase::get_full_name() const {
  QStringList names{_h_name};
  WorldHost* host = _host.get();
  if (_tree == Tree::Bound && host) {
    // The parent links may loop (a script can set a block's parent): stop at
    // the first instance seen twice.
    QSet<QString> seen;
    seen.insert(_id);
    QString id = _id;
    for (int steps = 0; steps < MAX_WALK; ++steps) {
      std::optional<QVariantMap> rec = host->zollua_get_instance(id);
      if (!rec) break;
      const QString parent = record_text(*rec, K_PARENT);
      if (parent.isEmpty() || seen.contains(parent)) break;
      seen.insert(parent);
      std::optional<QVariantMap> prec = host->zollua_get_instance(parent);
      if (!prec || prec->isEmpty() || record_text(*prec, K_TYPE).isEmpty()) break;
      names.prepend(record_text(*prec, K_NAME));
      id = parent;
    }
  }
  return names.join(QLatin1Char('.'));
}

// Looks at direct children only and creates no script object, so it is a plain test on the
// records.
bool InstanceBase::zol_has_child(const QString& name_or_class, bool of_class) {
  std::vector<Child> children;
  if (!own_children(children)) return false;
  for (const Child& c : children) {
    if (matches(c.record, of_class ? Match::Class : Match::Name, name_or_class)) return true;
  }
  return false;
}

bool InstanceBase::is_tree_method(const QString& name) { return tree_methods().contains(name); }

bool InstanceBase::zol_has_method(const QString& name) const { return is_tree_method(name); }

// Any leading instance is taken as self, not just this object. That works because the tree methods
// take only text and a boolean; a method that expects an instance as its first argument would lose
// it here.
std::vector<ZolValue> InstanceBase::drop_instance_self(const std::vector<ZolValue>& args) {
  if (!args.empty() && is_instance_value(args[0])) return std::vector<ZolValue>(args.begin() + 1, args.end());
  return args;
}

ZolValue InstanceBase::zol_call_method(const QString& name, const std::vector<ZolValue>& raw) {
  auto it = tree_methods().constFind(name);
  if (it == tree_methods().constEnd()) return {};
  const std::vector<ZolValue> args = drop_instance_self(raw);
  auto text_arg = [&](size_t i) { return i < args.size() ? ZolLuaAPI::value_to_string(args[i]) : QString(); };
  // Only the boolean true turns the recursive search on.
  auto recursive_arg = [&]() { return args.size() > 1 && args[1].kind() == ZolKind::Bool && args[1].as_bool(); };
  switch (*it) {
    case TreeMethod::FindFirstChild:
      // Without this check the missing argument would become empty text and could match a child
      // that has no name.
      if (args.empty()) return {};
      return find_first_child(text_arg(0), recursive_arg());
    case TreeMethod::FindFirstChildOfClass:
      if (args.empty()) return {};
      return find_first_child_of_class(text_arg(0), recursive_arg());
    case TreeMethod::FindFirstAncestor:
      if (args.empty()) return {};
      return find_first_ancestor(text_arg(0));
    case TreeMethod::FindFirstAncestorOfClass:
      if (args.empty()) return {};
      return find_first_ancestor_of_class(text_arg(0));
    // The waiting itself is the machine's; here it is one direct search.
    case TreeMethod::WaitForChild:
      if (args.empty()) return {};
      // A second argument is not read, so passing true does not make this search recursive.
      return find_first_child(text_arg(0), false);
    case TreeMethod::WaitForChildOfClass:
      if (args.empty()) return {};
      return find_first_child_of_class(text_arg(0), false);
    case TreeMethod::GetChildren: return get_children();
    case TreeMethod::GetDescendants: return get_descendants();
    case TreeMethod::GetFullName: return ZolValue::text(get_full_name());
    case TreeMethod::IsA:
      // A missing class name gives nil, not false.
      if (args.empty()) return {};
      return ZolValue::boolean(is_a(text_arg(0)));
  }
  return {};
}

// An unnamed object shows its class, which bind and make_world_root never leave empty.
QString InstanceBase::zol_label() const { return _h_name.isEmpty() ? _h_class : _h_name; }
