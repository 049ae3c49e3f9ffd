/*
 * Builds the bubble's nodes once and then drives them through hold, fade and hiding. A new line is
 * first set invisibly, because its size can be measured only after layout; a coroutine waits one
 * frame and then fits the plate and reveals both. The per-frame step turns the face to the camera
 * and counts _time_left down, first as the hold time and then as the fade time. _fit_serial ties
 * each waiting fit to the line that started it.
 */
#include "game/chat_bubble.h"

#include "engine/core/scene_tree.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/render_scene.h"
#include "engine/scene/standard_material.h"

#include <algorithm>

using engine::vec2;
using engine::vec3;

const engine::Color ChatBubble::BG_COLOR(0.035f, 0.055f, 0.042f, 0.94f);

ChatBubble::ChatBubble(const QString& name) : engine::Node3D(name) {}

ChatBubble::~ChatBubble() = default;

void ChatBubble::setup(double top_height) {
  set_position(vec3(0.0f, float(top_height), 0.0f));
  // The children are built on the first call only. A later call moves the bubble to the new height
  // and resets it to collapsed, transparent and hidden.
  if (!_face) {
    auto* face = new engine::Node3D(QString::fromLatin1(FACE_NODE));
    add_child(face);
    _face = face;

    _plate_material = engine::StandardMaterial::create();
    _plate_material->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
    _plate_material->set_transparency(engine::StandardMaterial::Transparency::Alpha);
    _plate_material->set_cull_mode(engine::StandardMaterial::CullMode::Disabled);
    // Drawn over everything, through blocks too.
    _plate_material->set_no_depth_test(true);
    _plate_material->set_render_priority(BACKGROUND_PRIORITY);
    auto* plate = new engine::MeshNode(QString::fromLatin1(BACKGROUND_NODE));
    // The quad is one unit wide and high, so the plate's scale is also its size, which
    // plate_size() relies on.
    plate->set_mesh(engine::Primitives::quad(vec2(1.0f)));
    plate->set_material_override(_plate_material);
    plate->set_cast_shadow(false);
    face->add_child(plate);
    _background = plate;

    auto* text = new engine::Label3D(QString::fromLatin1(TEXT_NODE));
    text->set_font_file(QString::fromLatin1(FONT), {QStringLiteral("sans-serif")});
    text->set_font_size(FONT_SIZE);
    text->set_pixel_size(PIXEL_SIZE);
    text->set_autowrap(engine::Label3D::Autowrap::Word);
    text->set_width(TEXT_WRAP_WIDTH_PX);
    text->set_horizontal_alignment(engine::Label3D::HAlign::Center);
    text->set_vertical_alignment(engine::Label3D::VAlign::Center);
    text->set_outline_size(OUTLINE_SIZE);
    text->set_outline_modulate(engine::Color(0.0f, 0.0f, 0.0f, OUTLINE_ALPHA));
    text->set_no_depth_test(true);
    text->set_render_priority(TEXT_PRIORITY);
    face->add_child(text);
    _text = text;
  }
  _background->set_scale(vec3(COLLAPSED, COLLAPSED, 1.0f));
  _background->set_position(vec3(0.0f));
  // The small gap puts the text in front of the plate; with depth tests off, the higher render
  // priority decides that it is drawn on top.
  _text->set_position(vec3(0.0f, 0.0f, TEXT_GAP));
  _text->set_modulate(engine::Color(1.0f, 1.0f, 1.0f, 0.0f));
  _set_plate_alpha(0.0f);
  hide();
  set_process(true);
  _face_camera();
}

void ChatBubble::say(const QString& line) {
  const QString text = line.trimmed();
  if (text.isEmpty()) return;
  // A bubble that was never set up builds itself here, since the lines below use its nodes
  // unchecked.
  if (!is_set_up()) setup(DEFAULT_HEIGHT);
  _text->set_text(text);
  _text->set_width(TEXT_WRAP_WIDTH_PX);
  // Nothing shows until the new line is fitted.
  _background->set_scale(vec3(COLLAPSED, COLLAPSED, 1.0f));
  _text->set_modulate(engine::Color(1.0f, 1.0f, 1.0f, 0.0f));
  _set_plate_alpha(0.0f);
  _time_left = HOLD_SEC;
  _fading = false;
  show();
  // Raising the serial outdates a fit still waiting for an earlier line, so two quick lines lead
  // to one fit, for the second.
  const int serial = ++_fit_serial;
  _face_camera();
  _fit_next_frame(serial);
}

// The text's extent is known once it has been laid out, a frame later.
engine::Task<> ChatBubble::_fit_next_frame(int serial) {
  engine::SceneTree* t = tree();
  if (!t) co_return;
  co_await t->next_frame(this);
  // Much can change during the wait: a newer line, a hidden bubble or one taken out of the tree
  // makes this fit pointless.
  if (serial != _fit_serial || !is_visible() || !is_inside_tree()) co_return;
  _fit();
}

void ChatBubble::_fit() {
  const QRectF ink = _text->ink_rect();
  // Padding goes on both sides: ink 1.0 wide gives 1.26, while ink 0.1 wide gives 0.36 and is
  // raised to the minimum of 0.45.
  const double width = std::max(std::abs(ink.width()) + 2.0 * PAD_X, MIN_WIDTH);
  const double height = std::max(std::abs(ink.height()) + 2.0 * PAD_Y, MIN_HEIGHT);
  // The bubble grows upward from its anchor.
  const float lift = float(height / 2.0);
  _background->set_scale(vec3(float(width), float(height), 1.0f));
  _background->set_position(vec3(0.0f, lift, 0.0f));
  _text->set_position(vec3(0.0f, lift, TEXT_GAP));
  _text->set_modulate(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  _set_plate_alpha(BG_COLOR.a);
}

vec2 ChatBubble::plate_size() const {
  if (!_background) return vec2(0.0f);
  return vec2(_background->scale().x, _background->scale().y);
}

float ChatBubble::plate_lift() const { return _background ? _background->position().y : 0.0f; }

void ChatBubble::_set_plate_alpha(float a) {
  if (!_plate_material) return;
  _plate_material->set_albedo_color(engine::Color(BG_COLOR.r, BG_COLOR.g, BG_COLOR.b, a));
}

void ChatBubble::_face_camera() {
  if (!_face || !is_inside_tree()) return;
  const engine::RenderScene* scene = engine::RenderScene::of(this);
  const engine::Camera3D* camera = scene ? scene->current_camera() : nullptr;
  if (!camera) return;
  // The camera's rotation is taken without its scale, and the position stays the bubble's own, so
  // a turned owner does not turn the text.
  _face->set_global_transform(engine::Transform3D(engine::orthonormalized(camera->global_transform().basis), global_position()));
}

void ChatBubble::process(double delta) {
  _face_camera();
  if (!is_visible() || !_text) return;
  if (!_fading) {
    _time_left -= delta;
    // While holding, the alphas are left alone; otherwise a line not yet fitted would show too
    // early.
    if (_time_left > 0.0) return;
    _time_left = FADE_SEC;
    _fading = true;
  }
  // Halfway through the fade, 0.275 s of 0.55 s, the text has alpha 0.5 and the plate 0.94 * 0.5 =
  // 0.47.
  const float a = float(std::max(0.0, _time_left / FADE_SEC));
  _text->set_modulate(engine::Color(1.0f, 1.0f, 1.0f, a));
  _set_plate_alpha(BG_COLOR.a * a);
  _time_left -= delta;
  if (_time_left <= 0.0) hide();
}
