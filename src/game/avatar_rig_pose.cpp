// One pose step per physics frame: the walking phase and the swings follow the
// speed, the head follows the look, and one of three poses (sitting, walking,
// in the air) is set on the joints.

#include "engine/core/console.h"
#include "engine/scene/mesh_node.h"
#include "game/avatar_rig.h"

#include <algorithm>
#include <cmath>

using engine::vec3;

namespace {

// Moves by at most one step and stops at the target: from 0.9 towards 1.0 with a step of 0.2 gives
// 1.0. The step must not be negative.
double toward(double from, double to, double step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

}  // namespace

// A key without a joint is skipped, so the poses need not check which parts the rig has.
void AvatarRig::_set_joint_rotation(const char* key, const vec3& euler) {
  if (engine::Node3D* j = joint(QString::fromLatin1(key))) j->set_rotation(euler);
}

// The smoothed values move first, then one pose reads them, and the head comes last. The swings
// also fade while the rig is in the air, so after a long enough jump the walk grows again from
// rest.
void AvatarRig::animate(double delta, double speed01, bool on_floor, double vertical, double look_pitch) {
  if (_joints.isEmpty()) return;
  // At full speed the phase gains 9 radians a second, about 0.7 s for a full swing cycle. It
  // stands still in the air and at rest, so the steps resume where they stopped. A speed above 1
  // makes the steps faster but, through the clamp below, not wider.
  if (speed01 > 0.05 && on_floor) _walk_phase += delta * WALK_FREQ * speed01;
  const double swing = on_floor ? std::clamp(speed01, 0.0, 1.0) : 0.0;
  _arm_swing = toward(_arm_swing, swing, delta * SWING_SMOOTH);
  _leg_swing = toward(_leg_swing, swing, delta * SWING_SMOOTH);
  // The head shows 0.6 of the look, which is first limited to 0.5 radians: a look of 1.0 turns it
  // by 0.3.
  _head_pitch = toward(_head_pitch, std::clamp(look_pitch, -0.5, 0.5) * 0.6, delta * HEAD_SMOOTH);
  _sit_blend = toward(_sit_blend, _sitting ? 1.0 : 0.0, delta * SIT_BLEND_SPEED);

  const double s = std::sin(_walk_phase);
  // The blend keeps the sitting pose on after the flag is cleared, for about an eighth of a second
  // from fully seated, so that the legs swing back down instead of jumping.
  if (_sitting || _sit_blend > 0.01) _pose_sitting();
  else if (on_floor) _pose_walking(s);
  else _pose_air(delta, vertical);

  if (engine::Node3D* head = joint(QString::fromLatin1(PART_HEAD))) {
    // Only the turn about X is replaced. The poses leave the head joint alone, so this is not
    // overwritten.
    const vec3 r = head->rotation();
    head->set_rotation(vec3(float(_head_pitch), r.y, r.z));
  }
}

// The blend scales the angles: at 0.5 the legs are raised by 45 degrees and the arms by about 11.
// The torso is set straight because walking may have left it leaning.
void AvatarRig::_pose_sitting() {
  const float legs = float(-SIT_LEG_ANGLE * _sit_blend);
  const float arms = float(-SIT_ARM_ANGLE * _sit_blend);
  _set_joint_rotation(PART_LEFT_LEG, vec3(legs, 0.0f, 0.0f));
  _set_joint_rotation(PART_RIGHT_LEG, vec3(legs, 0.0f, 0.0f));
  _set_joint_rotation(PART_LEFT_ARM, vec3(arms, 0.0f, 0.0f));
  _set_joint_rotation(PART_RIGHT_ARM, vec3(arms, 0.0f, 0.0f));
  _set_joint_rotation(PART_TORSO, vec3(0.0f));
}

// Each arm swings with the opposite leg: at s = 1 and full swing the left arm is at 0.75, the
// right leg at 0.85 and the left leg at -0.85. With both swings at zero this is also the standing
// pose.
void AvatarRig::_pose_walking(double s) {
  const float arm = float(s * ARM_AMPLITUDE * _arm_swing);
  const float leg = float(s * LEG_AMPLITUDE * _leg_swing);
  _set_joint_rotation(PART_LEFT_ARM, vec3(arm, 0.0f, 0.0f));
  _set_joint_rotation(PART_RIGHT_ARM, vec3(-arm, 0.0f, 0.0f));
  _set_joint_rotation(PART_LEFT_LEG, vec3(-leg, 0.0f, 0.0f));
  _set_joint_rotation(PART_RIGHT_LEG, vec3(leg, 0.0f, 0.0f));
  _set_joint_rotation(PART_TORSO, vec3(0.0f, 0.0f, float(std::sin(_walk_phase / 2.0) * 0.05 * _leg_swing)));
}

void AvatarRig::_pose_air(double delta, double vertical) {
  // A vertical speed of 6 has the full effect. Falling at 3 gives up = -0.5 and a reach of 1.75 +
  // 0.175 = 1.925; rising at 6 lowers it to 1.30.
  const double up = std::clamp(vertical / 6.0, -1.0, 1.0);
  const double target = up < 0.0 ? AIR_REACH + 0.35 * -up : AIR_REACH - 0.45 * up;
  _air_reach = toward(_air_reach, target, delta * AIR_REACH_SMOOTH);
  // Zero means not yet worked out, so the arm is measured on the first step in the air and the
  // result is kept.
  if (_forward_sign == 0) _work_out_forward_sign();
  const float f = float(_forward_sign);
  _set_joint_rotation(PART_LEFT_ARM, vec3(f * float(_air_reach), 0.0f, 0.0f));
  _set_joint_rotation(PART_RIGHT_ARM, vec3(f * float(_air_reach), 0.0f, 0.0f));
  _set_joint_rotation(PART_LEFT_LEG, vec3(-f * 0.35f, 0.0f, 0.0f));
  _set_joint_rotation(PART_RIGHT_LEG, vec3(f * 0.2f, 0.0f, 0.0f));
  _set_joint_rotation(PART_TORSO, vec3(0.0f));
}

// Which way a positive turn about X swings the arms: an arm hanging below its
// shoulder comes forward with a negative one.
void AvatarRig::_work_out_forward_sign() {
  engine::MeshNode* arm = part(QString::fromLatin1(PART_LEFT_ARM));
  if (!arm || !joint(QString::fromLatin1(PART_LEFT_ARM))) {
    _forward_sign = -1;
  } else {
    // Turns the arm's offset by a trial angle of 0.5 about X and looks at where its z ends up. An
    // arm 0.3 straight below the joint lands at z = -0.144, which is backwards, so the sign is -1.
    const vec3 o = arm->position();
    const double a = 0.5;
    const double z = double(o.y) * std::sin(a) + double(o.z) * std::cos(a);
    _forward_sign = z < 0.0 ? -1 : 1;
  }
  engine::print(QStringLiteral("AvatarRig: forward sign %1").arg(_forward_sign));
}

// The sitting flag and its blend are kept, so a seated rig takes up its seat again in the next
// animate call.
void AvatarRig::reset_pose() {
  _walk_phase = 0.0;
  _arm_swing = 0.0;
  _leg_swing = 0.0;
  _head_pitch = 0.0;
  _air_reach = AIR_REACH;
  for (const QPointer<engine::Node3D>& j : _joints) {
    if (j) j->set_rotation(vec3(0.0f));
  }
}
