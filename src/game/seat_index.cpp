/*
 * Fills a list of seats by one walk of the tree at the first query, then keeps it current from the
 * tree's added and removed signals. Entries lie in the order they were found or added, which is
 * not the search order. A query therefore looks through the whole list and ranks the accepted
 * seats by their paths from the root.
 */
#include "game/seat_index.h"

#include "engine/core/scene_tree.h"
#include "engine/scene/mesh_node.h"
#include "world/block_fields.h"

#include <vector>

namespace {

void scan(engine::Node* n, QList<QPointer<engine::MeshNode>>& out) {
  if (SeatIndex::is_seat(n)) out.append(static_cast<engine::MeshNode*>(n));
  for (engine::Node* c : n->children()) scan(c, out);
}

// The child indices from the root down to the node.
std::vector<int> path_of(const engine::Node* n) {
  std::vector<int> p;
  // A node without a parent adds no index, so the root's path is empty.
  for (; n && n->parent_node(); n = n->parent_node()) p.push_back(n->get_index());
  return {p.rbegin(), p.rend()};
}

}  // namespace

SeatIndex::SeatIndex(engine::SceneTree* tree, QObject* parent) : QObject(parent), _tree(tree) {
  if (tree) {
    connect(tree, &engine::SceneTree::node_added, this, &SeatIndex::_on_added);
    connect(tree, &engine::SceneTree::node_removed, this, &SeatIndex::_on_removed);
  }
}

bool SeatIndex::is_seat(const engine::Node* node) {
  return qobject_cast<const engine::MeshNode*>(node) &&
         BlockFields::type(*node) == QLatin1String(SEAT_TYPE);
}

void SeatIndex::_rescan() {
  _seats.clear();
  if (_tree && _tree->root()) scan(_tree->root(), _seats);
  _scanned = true;
}

void SeatIndex::_on_added(engine::Node* node) {
  // Before the first scan additions can be ignored, because the scan will meet those nodes itself.
  if (_scanned && is_seat(node)) _seats.append(static_cast<engine::MeshNode*>(node));
}

void SeatIndex::_on_removed(engine::Node* node) {
  if (!_scanned || !qobject_cast<engine::MeshNode*>(node)) return;
  // Runs backwards so that a removal does not shift entries still to be visited. Entries whose
  // node is already gone are dropped too.
  for (qsizetype i = _seats.size() - 1; i >= 0; --i) {
    if (_seats[i] == node || !_seats[i]) _seats.removeAt(i);
  }
}

int SeatIndex::size() {
  if (!_scanned) _rescan();
  return int(_seats.size());
}

// Paths {2, 0} and {1, 5} differ at index 0, and 2 > 1 puts the first one ahead.
bool SeatIndex::_before(const engine::Node* a, const engine::Node* b) {
  const std::vector<int> pa = path_of(a);
  const std::vector<int> pb = path_of(b);
  for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    // Children are searched from the last to the first.
    if (pa[i] != pb[i]) return pa[i] > pb[i];
  }
  // An ancestor comes before its descendants.
  return pa.size() < pb.size();
}

engine::MeshNode* SeatIndex::find_first(const engine::Node* root, const engine::Node* skip,
                                        const std::function<bool(engine::MeshNode*)>& accept) {
  if (!root) return nullptr;
  if (!_scanned) _rescan();
  engine::MeshNode* best = nullptr;
  for (const QPointer<engine::MeshNode>& s : _seats) {
    engine::MeshNode* seat = s.data();
    if (!seat || !root->is_ancestor_of(seat) || (skip && (skip == seat || skip->is_ancestor_of(seat)))) continue;
    // The test may run for several seats and in list order, so it must not rely on search order.
    if (!accept(seat)) continue;
    if (!best || _before(seat, best)) best = seat;
  }
  return best;
}
