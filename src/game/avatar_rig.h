#pragma once

// The blocky avatar: six box parts (head, torso, arms, legs) built from block
// records, each hung on a joint so that it can swing. It takes its colours,
// face and shirt picture from the player's look, animates walking, jumping,
// falling and sitting, and gives the measures its owner sizes itself from.
//
// Its work is spread over several units by concern:
//   avatar_rig.cpp           building, colours, the look, measures
//   avatar_rig_pictures.cpp  face and shirt textures and their caches
//   avatar_rig_pose.cpp      the pose step and the three poses
//   avatar_rig_accessories.cpp  hats, glasses, masks and back items

#include "engine/scene/material.h"
#include "game/accessory_models.h"
#include "engine/scene/texture.h"
#include "game/player_rig.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>

class AvatarRig : public PlayerRig {
  Q_OBJECT
public:
  static constexpr const char* ROOT_NODE = "RigRoot";
  static constexpr const char* JOINT_PREFIX = "Joint_";
  static constexpr const char* FACE_NODE = "Face";
  static constexpr const char* SHIRT_NODE = "ShirtDesign";

  static constexpr const char* PART_HEAD = "head";
  static constexpr const char* PART_TORSO = "torso";
  static constexpr const char* PART_LEFT_ARM = "leftarm";
  static constexpr const char* PART_RIGHT_ARM = "rightarm";
  static constexpr const char* PART_LEFT_LEG = "leftleg";
  static constexpr const char* PART_RIGHT_LEG = "rightleg";
  static const QStringList PART_KEYS;

  static constexpr const char* FACE_DIR = "textures/";
  static constexpr const char* FACE_EXT = ".png";
  static constexpr const char* FACE_DEFAULT = "happy_smiley";
  static constexpr const char* FACE_DEAD = "sad";
  static constexpr double FACE_WHITE_CUTOFF = 0.75;
  static constexpr double FACE_OFFSET = 0.008;
  static constexpr double FACE_FILL = 0.9;
  static constexpr bool HEAD_MATCH_FACE = true;
  static constexpr const char* SHIRT_DIR = "items/";
  static constexpr const char* SHIRT_EXT = ".png";
  static constexpr double SHIRT_OFFSET = 0.002;
  static constexpr double SHIRT_WIDTH = 0.34;
  static constexpr double SHIRT_MAX_HEIGHT = 0.46;
  // Picture ids (faces and shirts) are short names of lower-case letters, digits and "_".
  static constexpr int PICTURE_ID_MAX = 32;
  static constexpr const char* CUSTOM_PREFIX = "u_";

  static constexpr double WALK_FREQ = 9.0;
  static constexpr double ARM_AMPLITUDE = 0.75;
  static constexpr double LEG_AMPLITUDE = 0.85;
  static constexpr double SWING_SMOOTH = 8.0;
  static constexpr double HEAD_SMOOTH = 6.0;
  static constexpr double AIR_REACH = 1.75;
  static constexpr double AIR_REACH_SMOOTH = 10.0;
  static constexpr double SIT_BLEND_SPEED = 8.0;
  static constexpr double SIT_LEG_ANGLE = 1.5707963267948966;
  static constexpr double SIT_ARM_ANGLE = 0.12 * 3.141592653589793;

  // The custom cosmetic service: the local file of a downloaded cosmetic, ""
  // while it is not there (or unknown). None: custom cosmetics show nothing.
  using CustomAssets = std::function<QString(const QString& id)>;

  explicit AvatarRig(CustomAssets custom_assets = CustomAssets(), const QString& name = QStringLiteral("Rig"));

  // --- building
  bool build_from_blocks(const QVariantList& blocks) override;

  // --- the look
  void apply_appearance(const QString& skin, const QString& shirt, const QString& face = QString(),
                        const QVariantMap& accessories = QVariantMap(), const QString& worn_shirt = QString()) override;
  bool set_part_color(const QString& key, const QString& color_text);
  bool set_face(const QString& name) override;
  QString face_name() const { return _face_name; }
  // The colour rule of every colour text of the avatar: "#RRGGBB", "RRGGBB"
  // or "r,g,b" on a 0..255 scale; anything else is white.
  static engine::Color parse_color(const QString& text);
  // A short name of lower-case letters, digits and "_" (custom ids included).
  static bool is_picture_id(const QString& id);
  // Takes off every accessory worn and puts on those the map names
  // (category -> item key or custom id; "none" or "" for nothing).
  void apply_accessories(const QVariantMap& accessories);

  // --- pose
  void animate(double delta, double speed01, bool on_floor, double vertical = 0.0, double look_pitch = 0.0) override;
  void set_sitting(bool value) override { _sitting = value; }
  bool is_sitting() const { return _sitting; }
  void reset_pose();

  // --- measures
  double top_from_center() const override { return _top_from_center; }
  double bottom_from_center() const override { return _bottom_from_center; }
  double height() const { return _height; }
  double eye_height() const override;
  engine::vec3 part_size(const QString& key) const override;
  engine::vec3 part_center_local(const QString& key) const;
  engine::vec3 part_position(const QString& key) const;
  engine::vec3 body_size() const override;
  struct ModelMeasures {
    double foot_offset = 0.0;
    double head_offset = 0.0;
    engine::vec3 torso_size{0.0f};
  };
  static ModelMeasures measure_model(const QVariantList& blocks);
  static double measure_foot_offset(const QVariantList& blocks) { return measure_model(blocks).foot_offset; }
  // Face names shipped with the program (the .png files of the face folder).
  static QStringList available_faces();

  // --- nodes
  engine::Node3D* root() const { return _root; }
  engine::MeshNode* part(const QString& key) const;
  engine::Node3D* joint(const QString& key) const;
  QStringList part_keys() const { return _order; }
  QList<engine::MeshNode*> part_nodes() const override;
  engine::MeshNode* face_node() const { return _face_node; }
  engine::MeshNode* shirt_design_node() const { return _shirt_design_node; }
  static constexpr const char* ACCESSORY_PREFIX = "Accessory_";
  static constexpr float ACCESSORY_DRAW_RANGE = 90.0f;
  // The holders of the accessories worn now, in the order they were put on.
  QList<engine::Node3D*> accessory_holders() const;
  double walk_phase() const { return _walk_phase; }
  int forward_sign() const { return _forward_sign; }

private:
  void _make_part(const QString& key, const QVariantMap& record);
  void _make_face(engine::MeshNode* head);
  void _apply_shirt_picture(const QString& id);
  void _take_off_accessories();
  void _wear_accessory(const QString& category, const QString& value, const AccessoryBlocks& blocks);
  engine::TexturePtr _face_texture(const QString& name);
  engine::TexturePtr _shirt_texture(const QString& id);
  engine::TexturePtr _custom_texture(const QString& id);
  static engine::MaterialPtr _picture_material(const engine::TexturePtr& texture);
  void _pose_sitting();
  void _pose_walking(double s);
  void _pose_air(double delta, double vertical);
  void _work_out_forward_sign();
  void _set_joint_rotation(const char* key, const engine::vec3& euler);
  // Sums the positions (and multiplies the scales) from a node up to the root.
  void _chain_to_root(const engine::Node3D* node, engine::vec3& position, engine::vec3& scale) const;

  CustomAssets _custom_assets;
  QVariantList _blocks;
  QHash<QString, QPointer<engine::MeshNode>> _parts;
  QHash<QString, QPointer<engine::Node3D>> _joints;
  QStringList _order;
  double _height = 1.2;
  double _top_from_center = START_TOP_FROM_CENTER;
  double _bottom_from_center = START_BOTTOM_FROM_CENTER;
  engine::vec3 _ref_pos{0.0f};
  QPointer<engine::Node3D> _root;
  QPointer<engine::MeshNode> _face_node;
  engine::vec3 _head_size{0.35f, 0.25f, 0.15f};
  QPointer<engine::MeshNode> _shirt_design_node;
  QList<QPointer<engine::Node3D>> _accessory_holders;
  QString _face_name;

  double _walk_phase = 0.0;
  double _arm_swing = 0.0;
  double _leg_swing = 0.0;
  double _head_pitch = 0.0;
  double _air_reach = AIR_REACH;
  int _forward_sign = 0;
  bool _sitting = false;
  double _sit_blend = 0.0;
};
