#pragma once

// The seat blocks of a scene tree, kept up to date as nodes enter and leave,
// so that the player's search for the seat under its feet does not walk the
// whole world in every physics frame. It finds the seat that a walk of the
// tree would find first: depth first, a node before its children, children
// from the last to the first.

#include "engine/math/math.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace engine {
class MeshNode;
class Node;
class SceneTree;
}  // namespace engine

class SeatIndex : public QObject {
  Q_OBJECT
public:
  static constexpr const char* SEAT_TYPE = "SeatBlock";

  explicit SeatIndex(engine::SceneTree* tree, QObject* parent = nullptr);

  static bool is_seat(const engine::Node* node);

  // The first seat under root (not below `skip`) that passes the test.
  engine::MeshNode* find_first(const engine::Node* root, const engine::Node* skip,
                               const std::function<bool(engine::MeshNode*)>& accept);

  int size();

private:
  void _rescan();
  void _on_added(engine::Node* node);
  void _on_removed(engine::Node* node);
  // True when a comes before b in the search order.
  static bool _before(const engine::Node* a, const engine::Node* b);

  QPointer<engine::SceneTree> _tree;
  QList<QPointer<engine::MeshNode>> _seats;
  bool _scanned = false;
};
