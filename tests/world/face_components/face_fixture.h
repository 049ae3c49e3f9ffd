#pragma once

// Blocks under a 3D world in the tree, and the world-space facts of a face
// component's visual read through its outline box.

#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "world/assets/asset_fixture.h"
#include "world/block_face_component.h"
#include "world/block_shapes.h"

#include <QPointer>

namespace zvtest {

class FaceFixture : public AssetFixture {
protected:
  void SetUp() override {
    AssetFixture::SetUp();
    world = new engine::World3D();
    tree().root()->add_child(world);
  }
  void TearDown() override {
    delete world.data();
    AssetFixture::TearDown();
  }
  // A unit cube scaled to `size`, as both faces build blocks.
  engine::MeshNode* block(const engine::vec3& size = engine::vec3(1.0f)) {
    auto* b = new engine::MeshNode(QStringLiteral("Block"));
    b->set_mesh(BlockShapes::create_mesh(QStringLiteral("Cube")));
    b->set_scale(size);
    world->add_child(b);
    return b;
  }
  template <class T> T* on_block(const engine::vec3& size = engine::vec3(1.0f)) {
    auto* n = new T();
    n->place_on_block(block(size));
    return n;
  }
  static engine::vec3 normal_of(const EditorBox& box) { return box.transform.basis[2]; }
  static engine::vec3 up_of(const EditorBox& box) { return box.transform.basis[1]; }

  QPointer<engine::World3D> world;
};

inline ::testing::AssertionResult near3(const engine::vec3& got, const engine::vec3& want, float eps = 1e-4f) {
  if (glm::all(glm::lessThanEqual(glm::abs(got - want), engine::vec3(eps)))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

}  // namespace zvtest
