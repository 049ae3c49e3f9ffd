#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace engine {

class Node;

// A parent's children by name, for parents of many children. Each slot holds
// the child and the hash of its name; the name itself is read from the child,
// so an entry costs twelve bytes rather than a copy of the key in a node of
// its own, and a probe compares texts only when the hashes agree.
class ChildNameIndex {
public:
  ChildNameIndex() = default;
  ChildNameIndex(const ChildNameIndex&) = delete;
  ChildNameIndex& operator=(const ChildNameIndex&) = delete;

  // The child held under that name, or null.
  Node* find(const QString& name) const;
  // Holds the node under its name, replacing one held under the same name.
  void insert(Node* node);
  // Holds the node unless another is held under its name: returns that one,
  // or null once the node is held.
  Node* insert_if_free(Node* node);
  // Drops the node if it is the one held under its name.
  void erase(Node* node);
  void clear();
  int size() const { return _size; }

private:
  // The slot holding that name, or the empty slot where it would go.
  quint32 _probe(const QString& name, quint32 hash) const;
  void _place(quint32 at, quint32 hash, Node* node);
  void _grow();

  std::unique_ptr<Node*[]> _nodes;
  std::unique_ptr<quint32[]> _hashes;
  quint32 _mask = 0;  // capacity - 1; capacity 0 before the first insert
  int _size = 0;
};

}  // namespace engine
