/*
 * Finds children by name in an open-addressed hash table whose capacity is a power of two, so that
 * a mask replaces the modulo. Lookups, inserts and erases go through _probe, which runs until it
 * meets the name or an empty slot; growing at three quarters full guarantees that an empty one
 * exists. Names are read from the nodes themselves, so a node has to be erased before its name
 * changes and inserted again afterwards.
 */
#include "engine/core/child_name_index.h"

#include "engine/core/node.h"

#include <QHashFunctions>

namespace engine {

namespace {
quint32 hash_of(const QString& name) { return quint32(qHash(name)); }
}  // namespace

quint32 ChildNameIndex::_probe(const QString& name, quint32 hash) const {
  quint32 at = hash & _mask;
  while (_nodes[at] && (_hashes[at] != hash || _nodes[at]->_name != name)) at = (at + 1) & _mask;
  return at;
}

Node* ChildNameIndex::find(const QString& name) const {
  // Also covers the table before its first allocation, when _probe would index a null array.
  if (_size == 0) return nullptr;
  return _nodes[_probe(name, hash_of(name))];
}

void ChildNameIndex::_place(quint32 at, quint32 hash, Node* node) {
  if (!_nodes[at]) ++_size;
  _nodes[at] = node;
  _hashes[at] = hash;
}

void ChildNameIndex::insert(Node* node) {
  // With 32 slots the 25th entry doubles the table, as 25 * 4 = 100 exceeds 96. Before the first
  // insert the mask is 0, and 4 > 3 makes the initial allocation.
  if (quint64(_size + 1) * 4 > quint64(_mask + 1) * 3) _grow();
  const quint32 hash = hash_of(node->_name);
  _place(_probe(node->_name, hash), hash, node);
}

Node* ChildNameIndex::insert_if_free(Node* node) {
  if (quint64(_size + 1) * 4 > quint64(_mask + 1) * 3) _grow();
  const quint32 hash = hash_of(node->_name);
  const quint32 at = _probe(node->_name, hash);
  if (_nodes[at] && _nodes[at] != node) return _nodes[at];
  _place(at, hash, node);
  return nullptr;
}

void ChildNameIndex::erase(Node* node) {
  if (_size == 0) return;
  quint32 at = _probe(node->_name, hash_of(node->_name));
  if (_nodes[at] != node) return;
  // Linear probing without markers: later slots of the run move back into
  // the gap when their home lies at or before it.
  for (quint32 next = (at + 1) & _mask; _nodes[next]; next = (next + 1) & _mask) {
    const quint32 home = _hashes[next] & _mask;
    // Masked distances stay right when a run wraps past the end. With at 5 and next 7, home 4
    // gives 3 >= 2 and the entry moves; home 6 gives 1 and it stays, because a probe for it never
    // visits slot 5.
    if (((next - home) & _mask) >= ((next - at) & _mask)) {
      _nodes[at] = _nodes[next];
      _hashes[at] = _hashes[next];
      at = next;
    }
  }
  _nodes[at] = nullptr;
  --_size;
}

void ChildNameIndex::clear() {
  _nodes.reset();
  _hashes.reset();
  _mask = 0;
  _size = 0;
}

void ChildNameIndex::_grow() {
  const quint32 capacity = _nodes ? (_mask + 1) * 2 : 32;
  std::unique_ptr<Node*[]> nodes(new Node*[capacity]());
  std::unique_ptr<quint32[]> hashes(new quint32[capacity]);
  std::swap(nodes, _nodes);
  std::swap(hashes, _hashes);
  const quint32 old_capacity = nodes ? _mask + 1 : 0;
  _mask = capacity - 1;
  for (quint32 i = 0; i < old_capacity; ++i) {
    if (!nodes[i]) continue;
    // The entries are already distinct, so the stored hash and the first free slot are enough; no
    // name is read or compared.
    quint32 at = hashes[i] & _mask;
    while (_nodes[at]) at = (at + 1) & _mask;
    _nodes[at] = nodes[i];
    _hashes[at] = hashes[i];
  }
}

}  // namespace engine
