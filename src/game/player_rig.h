#pragma once

// What the local player asks of the avatar it wears: the measures it sizes
// its capsule, camera and seat height from, one pose step per physics frame,
// the sitting switch and the look. The avatar rig implements it; a player
// without a rig uses the starting measures below.

#include "engine/math/math.h"
#include "engine/scene/node3d.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace engine {
class MeshNode;
}

class PlayerRig : public engine::Node3D {
  Q_OBJECT
public:
  // The measures of a rig without parts.
  static constexpr double START_TOP_FROM_CENTER = 0.6;
  static constexpr double START_BOTTOM_FROM_CENTER = -0.6;

  using engine::Node3D::Node3D;

  // False when no body part is found (the rig stays empty, with its starting measures).
  virtual bool build_from_blocks(const QVariantList& blocks) = 0;
  // The highest part top and the lowest part bottom relative to the torso's centre.
  virtual double top_from_center() const = 0;
  virtual double bottom_from_center() const = 0;
  // A part's box size (zero for a missing part) and the box around every part.
  virtual engine::vec3 part_size(const QString& key) const = 0;
  virtual engine::vec3 body_size() const = 0;
  virtual double eye_height() const = 0;
  virtual void animate(double delta, double speed01, bool on_floor, double vertical = 0.0, double look_pitch = 0.0) = 0;
  virtual void set_sitting(bool sitting) = 0;
  virtual void apply_appearance(const QString& skin, const QString& shirt, const QString& face,
                                const QVariantMap& accessories, const QString& worn_shirt) = 0;
  // Shows a face picture by name; false (and no face) when there is none.
  virtual bool set_face(const QString& name) {
    (void)name;
    return false;
  }
  // The mesh nodes of the body parts, in the order they were built.
  virtual QList<engine::MeshNode*> part_nodes() const = 0;
};
