#pragma once

// A player's latest public chat line as a speech bubble over the avatar: a
// dark plate with white text that always faces the camera's view plane, stays
// a while, fades out and hides. A new line replaces the old one.

#include "engine/core/task.h"
#include "engine/math/color.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/standard_material.h"

#include <QPointer>
#include <QString>

class ChatBubble : public engine::Node3D {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "ChatBubble";
  static constexpr const char* FACE_NODE = "Face";
  static constexpr const char* BACKGROUND_NODE = "Background";
  static constexpr const char* TEXT_NODE = "Text";
  static constexpr const char* FONT = "fonts/Montserrat-SemiBold.ttf";

  static constexpr double HOLD_SEC = 6.5;
  static constexpr double FADE_SEC = 0.55;
  static constexpr float PIXEL_SIZE = 0.006f;
  static constexpr int FONT_SIZE = 44;
  static constexpr float TEXT_WRAP_WIDTH_PX = 420.0f;
  static constexpr int OUTLINE_SIZE = 6;
  static constexpr float OUTLINE_ALPHA = 0.55f;
  static constexpr double PAD_X = 0.13;
  static constexpr double PAD_Y = 0.09;
  static constexpr double MIN_WIDTH = 0.45;
  static constexpr double MIN_HEIGHT = 0.42;
  static constexpr float TEXT_GAP = 0.01f;
  static constexpr float COLLAPSED = 0.001f;
  static constexpr int BACKGROUND_PRIORITY = 0;
  static constexpr int TEXT_PRIORITY = 2;
  // Without setup, a bubble stands this high over its owner.
  static constexpr double DEFAULT_HEIGHT = 2.4;
  static const engine::Color BG_COLOR;

  explicit ChatBubble(const QString& name = QString::fromLatin1(NODE_NAME));
  ~ChatBubble() override;

  // Places the bubble that high over its owner and builds it, hidden.
  void setup(double top_height);
  bool is_set_up() const { return _face != nullptr; }
  // Shows a new line (surrounding white space trimmed); an empty one changes nothing.
  void say(const QString& text);

  // --- state
  double time_left() const { return _time_left; }
  bool is_fading() const { return _fading; }
  int fit_serial() const { return _fit_serial; }
  // The plate's size and its centre's height in the face's frame.
  engine::vec2 plate_size() const;
  float plate_lift() const;

  engine::Node3D* face() const { return _face; }
  engine::MeshNode* background() const { return _background; }
  engine::Label3D* text_node() const { return _text; }

  void process(double delta) override;

private:
  engine::Task<> _fit_next_frame(int serial);
  void _fit();
  void _face_camera();
  void _set_plate_alpha(float a);

  QPointer<engine::Node3D> _face;
  QPointer<engine::MeshNode> _background;
  QPointer<engine::Label3D> _text;
  engine::StandardMaterialPtr _plate_material;
  double _time_left = 0.0;
  bool _fading = false;
  int _fit_serial = 0;
};
