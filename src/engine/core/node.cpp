/*
 * Keeps a tree of nodes that own their children, finds nodes by name or path, and carries
 * lifecycle calls through subtrees. A child gains or loses its parent in add_child_at and
 * remove_child, which keep the child list, the parent link, the name index and the counts of
 * flagged nodes in step; adding, reparenting and destruction go through them. Hooks run in the
 * middle of these changes and may alter the tree themselves, so the walks at the end go over
 * copied child lists and recheck each child. Structural changes inside a tree are reported to the
 * SceneTree.
 */
#include "engine/core/node.h"

#include "engine/core/scene_tree.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>

namespace engine {

namespace {
bool is_pattern(const QString& p) { return p.contains(QLatin1Char('*')) || p.contains(QLatin1Char('?')); }

bool name_matches(const QString& name, const QString& pattern, const QRegularExpression* re) {
  if (!re) return name == pattern;
  return re->match(name).hasMatch();
}
}  // namespace

Node::Node(const QString& name) {
  // A static local is initialised once, so the first node built registers the type and later ones
  // skip it.
  static const int reg = qRegisterMetaType<engine::NodeRef>();
  (void)reg;
  _name = name.isEmpty() ? QStringLiteral("Node") : name;
}

// A rename the parent did not ask for: its index is rebuilt on the next lookup.
// (Told here rather than through a connection on every node, which would cost
// a block's nodes more than their own fields.)
void Node::setObjectName(const QString& name) {
  // The name is taken without a check for clashes among the siblings, and renamed() is not
  // emitted; set_name does both.
  if (name == _name) return;
  _name = name;
  if (_parent) {
    _parent->_name_index_dirty = true;
    ++_parent->_made_family().names_revision;
  }
}

// Lets children() return a reference for a node that has no Family, so reading a leaf's children
// allocates nothing.
const std::vector<Node*>& Node::_no_children() {
  static const std::vector<Node*> none;
  return none;
}

Node::Family& Node::_made_family() {
  if (!_family) _family = std::make_unique<Family>();
  return *_family;
}

Node::~Node() {
  // From here on queue_free() does nothing, even if a hook or slot called during the teardown asks
  // for it.
  _deleting = true;
  if (_parent) _parent->remove_child(this);
  // Children go last-first so that sibling order stays meaningful while they exit.
  while (_family && !_family->children.empty()) {
    Node* c = _family->children.back();
    // Unlinking before the delete lets exit hooks run while the child is still a whole object, and
    // leaves its _parent null, so its own destructor does not come back to this list.
    remove_child(c);
    delete c;
  }
}

void Node::set_name(const QString& name) {
  QString wanted = name.isEmpty() ? QStringLiteral("Node") : name;
  if (wanted == objectName()) return;
  if (_parent) {
    wanted = _parent->_unique_child_name(wanted, this);
    // The search may come back to the node's own name: "Part3" asking for a taken "Part2" gets
    // "Part3" again if no higher number is recorded, and then nothing has changed.
    if (wanted == objectName()) return;
    // The index finds a child by its name, so the entry is taken out under the old name and put
    // back under the new one.
    _parent->_unindex_child(this);
    _name = wanted;
    _parent->_index_child(this);
    ++_parent->_made_family().names_revision;
  } else {
    _name = wanted;
  }
  Q_EMIT renamed();
}

namespace {
// Fewer children than this are searched in order: most nodes have one or two,
// and an index each would cost a block's nodes more than the nodes themselves.
constexpr size_t INDEX_FROM = 16;
}  // namespace

void Node::_index_child(Node* child) {
  if (child_count() < int(INDEX_FROM)) {
    _name_index_dirty = true;  // built when the children grow past the limit
    return;
  }
  // A dirty index is left alone, since the next lookup fills it from the whole child list, this
  // child included.
  if (!_name_index_dirty) _family->name_index.insert(child);
}

void Node::_unindex_child(Node* child) {
  // remove_child calls this after the list has shrunk: going from 16 children to 15 drops the
  // whole index, while set_name calls it with the count unchanged.
  if (child_count() < int(INDEX_FROM)) {
    if (_family) _family->name_index.clear();
    _name_index_dirty = true;
    return;
  }
  // A dirty index is built again before its next use (and may hold children
  // that have gone since).
  if (!_name_index_dirty) _family->name_index.erase(child);
}

Node* Node::_child_named(const QString& name) const {
  if (child_count() < int(INDEX_FROM)) {
    for (Node* c : children()) {
      if (c->objectName() == name) return c;
    }
    return nullptr;
  }
  Family& f = *_family;
  if (_name_index_dirty) {
    // A child was renamed through QObject::setObjectName: index again once.
    f.name_index.clear();
    // Going backwards brings in the earliest sibling last. Siblings can share a name through
    // setObjectName, and the ordered search for small families returns the earliest too.
    for (auto it = f.children.rbegin(); it != f.children.rend(); ++it) f.name_index.insert(*it);
    const_cast<Node*>(this)->_name_index_dirty = false;
  }
  Node* hit = f.name_index.find(name);
  // An entry counts only if it is still a child of this node under the name asked for; otherwise
  // the name is reported as not found.
  return (hit && hit->_parent == this && hit->objectName() == name) ? hit : nullptr;
}

Node* Node::child(int index) const {
  // Negative indices count from the end: with 3 children, -1 gives 2, the last one, while -4 gives
  // -1 and so null.
  if (index < 0) index += child_count();
  if (index < 0 || index >= child_count()) return nullptr;
  return _family->children[size_t(index)];
}

int Node::get_index() const {
  if (!_parent) return -1;
  const auto& v = _parent->children();
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : int(it - v.begin());
}

// Returns the wanted name if it is free or held only by `except`, else the base with the first
// free number. The caller must still store the name; nothing is reserved in the index here.
QString Node::_unique_child_name(const QString& wanted, const Node* except) const {
  auto taken = [&](const QString& n) {
    Node* c = _child_named(n);
    return c && c != except;
  };
  if (!taken(wanted)) return wanted;
  // Strip a trailing number so "Part2" clashing becomes "Part3", not "Part22".
  QString base = wanted;
  int i = base.size();
  while (i > 0 && base[i - 1].isDigit()) --i;
  int n = 2;
  // A name made only of digits keeps them as its base, so a clashing "12" tries "122" first.
  // Digits too large for an int read as 0, and the search then starts no lower than 2.
  if (i < base.size() && i > 0) {
    n = base.mid(i).toInt() + 1;
    base = base.left(i);
  }
  // Many siblings of one base name: resume where the last search ended.
  Family& f = const_cast<Node*>(this)->_made_family();
  // For "Part2" with nothing recorded this is max(3, 2) = 3. The recorded number does not go back
  // when children leave, so numbers they free may stay unused.
  n = std::max(n, f.next_suffix.value(base, 2));
  for (;; ++n) {
    QString candidate = base + QString::number(n);
    if (!taken(candidate)) {
      f.next_suffix.insert(base, n + 1);
      return candidate;
    }
  }
}

void Node::add_child(Node* child) { add_child_at(child, -1); }

void Node::add_child_at(Node* child, int index) {
  // Refusing an ancestor of this node keeps the tree free of cycles, which the upward walks would
  // never leave.
  if (!child || child == this || child->_parent == this || child->is_ancestor_of(this)) return;
  if (child->_parent) child->_parent->remove_child(child);
  // With the index in use, one probe tells whether the name is free and keeps
  // its place for the child.
  bool indexed = false;
  Family& f = _made_family();
  if (f.children.size() >= INDEX_FROM && !_name_index_dirty) {
    Node* held = f.name_index.insert_if_free(child);
    // An entry whose holder has another parent is stale and gives way to the new child. If a real
    // sibling holds the name, `indexed` stays false and the child is renamed before it is indexed.
    if (held && held->_parent != this) f.name_index.insert(child);
    indexed = !held || held->_parent != this;
  }
  if (!indexed) child->_name = _unique_child_name(child->_name, child);
  if (index < 0 || index > int(f.children.size())) index = int(f.children.size());
  f.children.insert(f.children.begin() + index, child);
  child->_parent = this;
  // The child may bring a whole subtree: with 3 flagged nodes in it, this node and each ancestor
  // go up by 3.
  _add_flagged(child->_flagged_in_subtree);
  if (!indexed) _index_child(child);
  ++f.names_revision;
  if (_tree) {
    _tree->_structure_changed();
    // The whole subtree enters before any ready() started here, so a ready() hook can reach nodes
    // elsewhere in the added subtree that are already in the tree.
    child->_propagate_enter(_tree);
    Q_EMIT child_entered_tree(child);
    child->_propagate_ready();
  }
}

void Node::remove_child(Node* child) {
  if (!child || child->_parent != this) return;
  if (child->_tree) {
    // Signal and exit hooks run while the child is still linked, so they can still reach its
    // parent and siblings.
    Q_EMIT child_exiting_tree(child);
    child->_propagate_exit();
  }
  // The last child goes most often (frees, rebuilds): search from the back.
  std::vector<Node*>& kids = _family->children;
  auto rit = std::find(kids.rbegin(), kids.rend(), child);
  // A reverse iterator's base() points one past its element, so stepping on first gives the
  // forward iterator to the child itself.
  if (rit != kids.rend()) kids.erase(std::next(rit).base());
  _unindex_child(child);
  _add_flagged(-child->_flagged_in_subtree);
  child->_parent = nullptr;
  if (_tree) _tree->_structure_changed();
}

void Node::move_child(Node* child, int to_index) {
  if (!child || child->_parent != this) return;
  std::vector<Node*>& kids = _family->children;
  auto it = std::find(kids.begin(), kids.end(), child);
  kids.erase(it);
  // Counted after the erase: with 4 children, 3 remain, so -1 becomes 3 and puts the child last.
  if (to_index < 0) to_index += int(kids.size()) + 1;
  to_index = std::clamp(to_index, 0, int(kids.size()));
  kids.insert(kids.begin() + to_index, child);
  if (_tree) _tree->_structure_changed();
}

void Node::reparent(Node* new_parent, int index) {
  if (!new_parent || new_parent == _parent) {
    if (new_parent && index >= 0) new_parent->move_child(this, index);
    return;
  }
  if (is_ancestor_of(new_parent) || new_parent == this) return;
  // Within a tree this runs the exit and enter hooks again, but not a ready() already done. The
  // name may gain a number if it clashes under the new parent.
  new_parent->add_child_at(this, index);
}

bool Node::is_ancestor_of(const Node* other) const {
  for (const Node* p = other ? other->_parent : nullptr; p; p = p->_parent) {
    if (p == this) return true;
  }
  return false;
}

Node* Node::get_node(const QString& path) const {
  if (path.isEmpty()) return nullptr;
  const Node* cur = this;
  QString rest = path;
  if (rest.startsWith(QLatin1Char('/'))) {
    while (cur->_parent) cur = cur->_parent;
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An absolute path must name the topmost node: "/root/A" climbs to the top, checks "root" and
    // goes on with "A". "/" alone has no parts and gives null.
    if (parts.isEmpty() || parts.first() != cur->objectName()) return nullptr;
    rest = parts.mid(1).join(QLatin1Char('/'));
    if (rest.isEmpty()) return const_cast<Node*>(cur);
  }
  const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      cur = cur->_parent;
      if (!cur) return nullptr;
      continue;
    }
    const Node* next = cur->_child_named(part);
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Node*>(cur);
}

void Node::_collect_children(const QString& pattern, bool recursive, QList<Node*>& out, bool first_only) const {
  std::unique_ptr<QRegularExpression> re;
  if (is_pattern(pattern)) {
    re = std::make_unique<QRegularExpression>(QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::UnanchoredWildcardConversion));
    // The pattern must cover the whole name: "Part*" matches "Part12" but not "MyPart1".
    re->setPattern(QStringLiteral("\\A(?:") + re->pattern() + QStringLiteral(")\\z"));
  }
  // Breadth by level like a search of direct children first, then deeper.
  std::vector<const Node*> level{this};
  while (!level.empty()) {
    std::vector<const Node*> next;
    for (const Node* n : level) {
      for (Node* c : n->children()) {
        if (name_matches(c->objectName(), pattern, re.get())) {
          out.append(c);
          if (first_only) return;
        }
        if (recursive) next.push_back(c);
      }
    }
    level.swap(next);
  }
}

Node* Node::find_child(const QString& pattern, bool recursive) const {
  // An exact name among direct children can use the index instead of a scan.
  if (!recursive && !is_pattern(pattern)) return _child_named(pattern);
  QList<Node*> out;
  _collect_children(pattern, recursive, out, true);
  return out.isEmpty() ? nullptr : out.first();
}

QList<Node*> Node::find_children(const QString& pattern, bool recursive) const {
  QList<Node*> out;
  _collect_children(pattern, recursive, out, false);
  return out;
}

QString Node::get_path() const {
  QStringList parts;
  for (const Node* n = this; n; n = n->_parent) parts.prepend(n->objectName());
  return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

void Node::set_meta(const QString& key, const QVariant& value) {
  // Counts writes, not changes: storing an equal value raises it too.
  ++_meta_revision;
  _meta.set(key, value);
}

void Node::share_meta(const NodeMeta::TablePtr& table) {
  ++_meta_revision;
  _meta.share(table);
}

QVariant Node::get_meta(const QString& key, const QVariant& fallback) const {
  const QVariant* v = _meta.find(key);
  return v ? *v : fallback;
}

bool Node::has_meta(const QString& key) const { return _meta.find(key) != nullptr; }

// An invalid QVariant makes NodeMeta::set drop the key, so removal also raises the metadata
// revision.
void Node::remove_meta(const QString& key) { set_meta(key, QVariant()); }

QVariantMap Node::meta() const { return _meta.to_map(); }

void Node::add_to_group(const QString& group) {
  if (_groups.contains(group)) return;
  _groups.insert(group);
  if (_tree) _tree->_groups[group].append(QPointer<Node>(this));
}

void Node::remove_from_group(const QString& group) {
  if (!_groups.remove(group)) return;
  if (_tree) {
    // find() rather than operator[], so that leaving a group does not create an empty list for it.
    auto it = _tree->_groups.find(group);
    if (it != _tree->_groups.end()) it->removeAll(QPointer<Node>(this));
  }
}

void Node::queue_free() {
  if (_queued_free || _deleting) return;
  _queued_free = true;
  // A node outside a tree is still handed to the SceneTree instance if there is one; deleteLater()
  // serves when there is none.
  SceneTree* t = _tree ? _tree : SceneTree::instance();
  if (t) {
    t->_queue_free(this);
  } else {
    deleteLater();
  }
}

void Node::set_process(bool on) {
  if (_process == on) return;
  const bool was = _flagged();
  _process = on;
  // A node counts once however many of its four flags are on: switching input on after process
  // adds nothing, and switching process off while input stays on removes nothing. The other three
  // setters keep the same count.
  if (was != _flagged()) _add_flagged(was ? -1 : 1);
  if (_tree) _tree->_structure_changed();
}
void Node::set_physics_process(bool on) {
  if (_physics == on) return;
  const bool was = _flagged();
  _physics = on;
  if (was != _flagged()) _add_flagged(was ? -1 : 1);
  if (_tree) _tree->_structure_changed();
}
void Node::set_process_input(bool on) {
  if (_input == on) return;
  const bool was = _flagged();
  _input = on;
  if (was != _flagged()) _add_flagged(was ? -1 : 1);
  if (_tree) _tree->_structure_changed();
}
void Node::set_process_unhandled_input(bool on) {
  if (_unhandled_input == on) return;
  const bool was = _flagged();
  _unhandled_input = on;
  if (was != _flagged()) _add_flagged(was ? -1 : 1);
  if (_tree) _tree->_structure_changed();
}

void Node::_add_flagged(int count) {
  if (count == 0) return;
  // Each ancestor holds the total for its subtree, so a change must reach the top of the chain.
  for (Node* n = this; n; n = n->_parent) n->_flagged_in_subtree += count;
}

bool Node::can_process() const {
  const Node* n = this;
  ProcessMode mode = ProcessMode::Inherit;
  while (n && n->_process_mode == ProcessMode::Inherit) n = n->_parent;
  // If every node up to the top inherits, the mode is Pausable. Inherit is thus resolved before
  // the switch, and the default case there serves Pausable.
  mode = n ? n->_process_mode : ProcessMode::Pausable;
  const bool paused = _tree && _tree->is_paused();
  switch (mode) {
    case ProcessMode::Disabled: return false;
    case ProcessMode::Always: return true;
    case ProcessMode::WhenPaused: return paused;
    default: return !paused;
  }
}

namespace {
// A copy of a node's children for walks that may change them; most nodes have
// a few, which fit without an allocation.
using ChildList = QVarLengthArray<Node*, 8>;
}  // namespace

void Node::_propagate_enter(SceneTree* tree) {
  // Set before the hook, so that a child added inside enter_tree() enters at once through
  // add_child_at.
  _tree = tree;
  tree->_node_entered(this);
  enter_tree();
  Q_EMIT tree_entered();
  // Copy: enter_tree() of a child may add or remove siblings.
  const ChildList kids(children().begin(), children().end());
  for (Node* c : kids) {
    // Such a child is in the copy too, but already has its tree; the check keeps it from entering
    // twice.
    if (c->_parent == this && !c->_tree) c->_propagate_enter(tree);
  }
}

void Node::_propagate_ready() {
  const ChildList kids(children().begin(), children().end());
  for (Node* c : kids) {
    if (c->_parent == this && c->_tree) c->_propagate_ready();
  }
  if (_tree && !_ready_done) {
    // Marked before the call, so that a walk started from within ready() does not run the hook
    // again.
    _ready_done = true;
    ready();
    Q_EMIT ready_emitted();
  }
}

void Node::_propagate_exit() {
  Q_EMIT tree_exiting();
  const ChildList kids(children().begin(), children().end());
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if ((*it)->_parent == this && (*it)->_tree) (*it)->_propagate_exit();
  }
  exit_tree();
  // exit_tree() and _node_exiting still see the node's tree; by the time tree_exited is emitted,
  // tree() is null.
  SceneTree* t = _tree;
  if (t) t->_node_exiting(this);
  _tree = nullptr;
  Q_EMIT tree_exited();
}

}  // namespace engine
