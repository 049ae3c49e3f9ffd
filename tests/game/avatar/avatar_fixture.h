/*
 * Gives each test a fresh scene under the shared test tree, a temporary folder as the resource
 * override, and a console capture. SetUp must have run before rig() or picture() is used: rig()
 * parents to the scene, and picture() saves into the items or textures folders made there. Results
 * are read back through material() and albedo().
 */
#pragma once

// Rigs built in the test tree, with a folder of pictures of our own searched
// before the shipped ones.

#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/scene/image.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "game/avatar_rig.h"
#include "game/player_model.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class AvatarTest : public ::testing::Test {
public:
  static engine::StandardMaterialPtr material(const engine::MeshNode* node) {
    return node ? std::dynamic_pointer_cast<engine::StandardMaterial>(node->material_override()) : nullptr;
  }

protected:
  void SetUp() override {
    ASSERT_TRUE(pictures.isValid());
    QDir(pictures.path()).mkpath(QStringLiteral("items"));
    QDir(pictures.path()).mkpath(QStringLiteral("textures"));
    engine::Resources::set_override_dir(pictures.path());
    scene = new engine::Node3D(QStringLiteral("AvatarScene"));
    zvtest::tree().root()->add_child(scene);
  }
  // The override outlives the fixture, so it is cleared here. The pumped frame lets the queued
  // deletion finish while the picture folder still exists.
  void TearDown() override {
    engine::Resources::set_override_dir(QString());
    scene->queue_free();
    zvtest::pump_frames(1);
  }

  // A rig of the built-in model in the tree.
  AvatarRig* rig(AvatarRig::CustomAssets custom = AvatarRig::CustomAssets(),
                 const QVariantList& blocks = PlayerModel::built_in_model()) {
    auto* r = new AvatarRig(std::move(custom));
    scene->add_child(r);
    r->build_from_blocks(blocks);
    return r;
  }
  // Writes a picture into the searched folder ("items/x.png").
  void picture(const QString& relative, const engine::Image& img) { ASSERT_TRUE(img.save_png(pictures.path() + "/" + relative)); }

  // A missing part or material gives -1 in each channel, which no real colour matches, so a
  // comparison fails cleanly.
  static engine::Color albedo(const AvatarRig* r, const char* key) {
    const auto m = material(r->part(QString::fromLatin1(key)));
    return m ? m->albedo_color() : engine::Color(-1, -1, -1, -1);
  }

  QTemporaryDir pictures;
  engine::Node3D* scene = nullptr;
  zvtest::ConsoleCapture console;
};
