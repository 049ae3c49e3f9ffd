#pragma once

#include "engine/core/child_name_index.h"
#include "engine/core/node_meta.h"

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <vector>

class QEvent;

namespace engine {

class SceneTree;

// An input event travelling through the tree. Nodes mark it handled to stop it.
struct InputEvent {
  QEvent* event = nullptr;
  bool handled = false;
};

// A node of the scene tree. Owns its children (ordered); freed children leave
// their parent. Lifecycle: enter_tree (parent first), ready (children first,
// once per node), exit_tree (children first).
class Node : public QObject {
  Q_OBJECT
public:
  enum class ProcessMode { Inherit, Pausable, WhenPaused, Always, Disabled };

  explicit Node(const QString& name = QString());
  ~Node() override;

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  QString name() const { return _name; }
  void set_name(const QString& name);
  // QObject's naming, as a node sees it. A node keeps its name itself: a
  // QObject name would cost every node a block of QObject's extra data. A
  // rename through here takes the name as given and the parent hears of it.
  QString objectName() const { return _name; }
  void setObjectName(const QString& name);

  // --- hierarchy
  Node* parent_node() const { return _parent; }
  // A Node3D: walks over 3D nodes tell them apart without a cast.
  bool is_spatial() const { return _spatial; }
  const std::vector<Node*>& children() const { return _family ? _family->children : _no_children(); }
  int child_count() const { return _family ? int(_family->children.size()) : 0; }
  Node* child(int index) const;
  int get_index() const;

  // Takes ownership. A clashing name among the siblings gets a number appended.
  void add_child(Node* child);
  // Inserts at index (clamped); -1 appends.
  void add_child_at(Node* child, int index);
  // Gives up ownership; the caller deletes or re-adds the child.
  void remove_child(Node* child);
  void move_child(Node* child, int to_index);
  // Raised whenever a child is added or a child's name changes (removals and
  // moves leave it), so a caller that looked through many children by name
  // can tell that nothing new has appeared since.
  quint64 child_names_revision() const { return _family ? _family->names_revision : 0; }
  // Moves this node under new_parent, keeping its global place in the caller's hands.
  void reparent(Node* new_parent, int index = -1);
  bool is_ancestor_of(const Node* other) const;

  // Relative paths "A/B", "..", "." ; absolute paths start at the root ("/root/A").
  Node* get_node(const QString& path) const;
  template <class T> T* get_node_as(const QString& path) const { return qobject_cast<T*>(get_node(path)); }
  // Exact name, or a wildcard pattern with * and ?.
  Node* find_child(const QString& pattern, bool recursive = true) const;
  QList<Node*> find_children(const QString& pattern, bool recursive = true) const;
  template <class T> T* find_child_of_type(bool recursive = true) const;
  QString get_path() const;

  // --- metadata
  void set_meta(const QString& key, const QVariant& value);
  QVariant get_meta(const QString& key, const QVariant& fallback = QVariant()) const;
  bool has_meta(const QString& key) const;
  void remove_meta(const QString& key);
  QVariantMap meta() const;
  // Raised by every metadata write: a reader can tell an untouched node at a glance.
  quint32 meta_revision() const { return _meta_revision; }
  // Room for this many keys of the node's own, for a caller about to set them.
  void reserve_meta(int count) { _meta.reserve(count); }
  // Holds every key of the table with its value, as if each were set here,
  // without a copy of its own until one of them is written.
  void share_meta(const NodeMeta::TablePtr& table);

  // --- groups
  void add_to_group(const QString& group);
  void remove_from_group(const QString& group);
  bool is_in_group(const QString& group) const { return _groups.contains(group); }
  const QSet<QString>& groups() const { return _groups; }

  // --- freeing
  // Stays in the tree and visible to queries until the end of the frame.
  void queue_free();
  bool is_queued_for_deletion() const { return _queued_free; }

  // --- tree
  bool is_inside_tree() const { return _tree != nullptr; }
  SceneTree* tree() const { return _tree; }
  bool is_node_ready() const { return _ready_done; }

  // --- per-frame work (off until switched on)
  void set_process(bool on);
  void set_physics_process(bool on);
  void set_process_input(bool on);
  void set_process_unhandled_input(bool on);
  bool is_processing() const { return _process; }
  bool is_physics_processing() const { return _physics; }
  bool is_processing_input() const { return _input; }
  bool is_processing_unhandled_input() const { return _unhandled_input; }
  // Whether this node or one below it has any of the four flags above.
  bool processes_in_subtree() const { return _flagged_in_subtree > 0; }
  void set_process_mode(ProcessMode m) { _process_mode = m; }
  ProcessMode process_mode() const { return _process_mode; }
  // Whether this node runs now, given the tree's pause state.
  bool can_process() const;

  // --- lifecycle hooks
  virtual void enter_tree() {}
  virtual void ready() {}
  virtual void exit_tree() {}
  virtual void process(double delta) {}
  virtual void physics_process(double delta) {}
  virtual void input(InputEvent& event) {}
  virtual void unhandled_input(InputEvent& event) {}

Q_SIGNALS:
  void tree_entered();
  void ready_emitted();
  void tree_exiting();
  void tree_exited();
  void child_entered_tree(engine::Node* child);
  void child_exiting_tree(engine::Node* child);
  void renamed();

protected:
  void _mark_spatial() { _spatial = true; }

private:
  friend class SceneTree;
  friend class ChildNameIndex;
  void _propagate_enter(SceneTree* tree);
  void _propagate_ready();
  void _propagate_exit();
  QString _unique_child_name(const QString& wanted, const Node* except) const;
  void _collect_children(const QString& pattern, bool recursive, QList<Node*>& out, bool first_only) const;

  void _index_child(Node* child);
  void _unindex_child(Node* child);
  Node* _child_named(const QString& name) const;

  // What only a parent needs, made with its first child: most nodes are
  // leaves, and these fields would cost each of them more than its transform.
  struct Family {
    std::vector<Node*> children;
    // Name -> child, so that adds, renames and path lookups stay constant time
    // with tens of thousands of siblings; and the next number to try per base name.
    ChildNameIndex name_index;
    QHash<QString, int> next_suffix;
    quint64 names_revision = 0;
  };
  static const std::vector<Node*>& _no_children();
  Family& _made_family();

  Node* _parent = nullptr;
  std::unique_ptr<Family> _family;
  QString _name;
  SceneTree* _tree = nullptr;
  NodeMeta _meta;
  QSet<QString> _groups;
  ProcessMode _process_mode = ProcessMode::Inherit;
  bool _queued_free = false;
  bool _ready_done = false;
  bool _process = false;
  bool _physics = false;
  bool _input = false;
  bool _unhandled_input = false;
  // Nodes of this subtree (this one too) with any of the four flags above:
  // the tree's list rebuild skips subtrees that have none.
  int _flagged_in_subtree = 0;
  quint32 _meta_revision = 0;
  bool _flagged() const { return _process || _physics || _input || _unhandled_input; }
  void _add_flagged(int count);
  bool _deleting = false;
  bool _spatial = false;
  // Set when a child was renamed through setObjectName: rebuild on next lookup.
  bool _name_index_dirty = false;
};

template <class T> T* Node::find_child_of_type(bool recursive) const {
  for (Node* c : children()) {
    if (auto* t = qobject_cast<T*>(c)) return t;
  }
  if (recursive) {
    for (Node* c : children()) {
      if (auto* t = c->find_child_of_type<T>(true)) return t;
    }
  }
  return nullptr;
}

using NodeRef = QPointer<Node>;

}  // namespace engine

Q_DECLARE_METATYPE(engine::NodeRef)
