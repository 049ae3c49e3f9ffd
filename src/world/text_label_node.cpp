/*
 * Draws a record's text on a block face and sizes it to that face. apply sets up the whole label
 * and ends in _fit, which set_text and set_block_size also run, so the final scale is worked out
 * in one place. _fit measures the text, picks font size and scale, then redoes the outline and
 * passes the result to the pick. An empty _font_key means that no record has been applied yet;
 * area fitting, the pick and the editor box wait for it.
 */
#include "world/text_label_node.h"

#include "engine/scene/label3d.h"

#include <algorithm>
#include <cmath>

using engine::vec2;
using engine::vec3;

namespace {

constexpr float TINY = 0.000001f;

// The family a Font text stands for, and the system fonts it may use.
struct FontFamily {
  const char* key;
  QStringList families;  // empty: the shipped font first
};

// The comparison is case-sensitive and relies on TextLabelRecord::from_entity having lower-cased
// the name. "arial" and "ariel" share one key, so switching between them builds no new font; an
// unknown name becomes "default".
FontFamily family_for(const QString& font) {
  if (font == QLatin1String("mono")) return {"mono", {"JetBrains Mono", "Consolas", "Courier New", "monospace"}};
  if (font == QLatin1String("serif")) return {"serif", {"Georgia", "Times New Roman", "serif"}};
  if (font == QLatin1String("hand")) return {"hand", {"Comic Sans MS", "Segoe Script", "cursive"}};
  if (font == QLatin1String("arial") || font == QLatin1String("ariel"))
    return {"arial", {"Arial", "Helvetica", "Liberation Sans", "sans-serif"}};
  return {"default", {}};
}

const QStringList DEFAULT_FALLBACKS{"Segoe UI", "Arial", "Helvetica", "sans-serif"};

}  // namespace

TextLabelNode::TextLabelNode(const QString& name) : BlockFaceComponent(name, PICK_NAME) {}

TextLabelNode::~TextLabelNode() = default;

void TextLabelNode::enter_tree() {
  BlockFaceComponent::enter_tree();
  _ensure_label();
}

void TextLabelNode::_ensure_label() {
  if (_label) return;
  _label = new engine::Label3D(LABEL_NAME);
  _label->set_billboard(engine::Label3D::Billboard::Disabled);
  _label->set_pixel_size(PIXEL_SIZE);
  _label->set_shaded(false);
  _label->set_no_depth_test(false);
  _label->set_render_priority(RENDER_PRIORITY);
  _label->set_horizontal_alignment(engine::Label3D::HAlign::Center);
  _label->set_vertical_alignment(engine::Label3D::VAlign::Center);
  _label->set_autowrap(engine::Label3D::Autowrap::Off);
  add_child(_label);
}

void TextLabelNode::apply(const QVariantMap& entity) { apply(TextLabelRecord::from_entity(entity)); }

void TextLabelNode::apply(const TextLabelRecord& record) {
  _ensure_label();
  _record = record;
  _label->set_text(record.text);
  _label->set_modulate(record.color);
  _base_font_size = int(std::min<qint64>(record.font_size, MAX_FONT_SIZE));
  _label->set_font_size(_base_font_size);
  _label->set_visible(record.visible);
  // This must come before _fit, which fits to the area and syncs the pick only once a font key is
  // set.
  _build_font();
  using HAlign = engine::Label3D::HAlign;
  _label->set_horizontal_alignment(record.align == TextLabelRecord::Align::Left    ? HAlign::Left
                                   : record.align == TextLabelRecord::Align::Right ? HAlign::Right
                                                                                   : HAlign::Center);
  const BlockFace::Face placed = record.face.value_or(BlockFace::Face::Top);
  const vec3 face_turn = BlockFace::turn(placed);
  // Ry·Rx·Rz with the face's z at 0: the own turn first, then the face's.
  _turn = vec3(face_turn.x, face_turn.y, engine::deg_to_rad(float(record.rotation)));
  // _fit reads the position back from the label, so it has to be set first. With an empty text
  // _fit returns early and this unscaled transform stays.
  _label->set_transform(engine::Transform3D(engine::basis_from_euler_yxz(_turn),
                                            BlockFace::position(placed, parent_half(), float(record.offset))));
  _apply_outline();
  _fit();
}

void TextLabelNode::_build_font() {
  const FontFamily family = family_for(_record.font);
  const QString key = QString::fromLatin1(family.key) + QLatin1Char('|') +
                      (_record.bold ? QStringLiteral("true") : QStringLiteral("false"));
  if (key == _font_key) return;
  if (family.families.isEmpty()) _label->set_font_file(SHIPPED_FONT, DEFAULT_FALLBACKS);
  else _label->set_font_families(family.families);
  _label->set_font_embolden(_record.bold ? BOLD_STRENGTH : 0.0f);
  _font_key = key;
  ++_font_builds;
}

void TextLabelNode::_apply_outline() {
  if (!_label) return;
  engine::Color c = _record.border_color;
  if (_record.border_enabled) {
    c.a = 1.0f;
    // The width depends on the current font size, which _fit may change, so _fit calls this method
    // again: size 48 gets 12, and the same text shrunk to 30 gets 8.
    _label->set_outline_size(_label->font_size() >= 40 ? 12 : 8);
  } else {
    c.a = 0.0f;
    _label->set_outline_size(0);
  }
  _label->set_outline_modulate(c);
}

vec2 TextLabelNode::_measure(int font_size) const {
  const QSizeF s = _label->measure_text(font_size);
  return vec2(float(s.width()), float(s.height())) * PIXEL_SIZE;
}

vec2 TextLabelNode::measured_size() const { return _label ? _measure(_label->font_size()) : vec2(0.0f); }

vec2 TextLabelNode::_fit_area() const {
  if (_record.face) return BlockFace::area(*_record.face, block_size());
  const vec3& s = block_size();
  // A side raised to exactly MIN_EXTENT fails the strict greater-than test in _fit, so such a thin
  // block gets no fitting.
  return glm::max(vec2(s.x, s.y), vec2(BlockFace::MIN_EXTENT));
}

void TextLabelNode::_fit() {
  if (!_label || _record.text.isEmpty()) return;
  const vec3 c = scale_compensation(_turn);
  vec3 scale = c;
  const bool has_font = !_font_key.isEmpty();
  const vec2 area = _fit_area();
  if (_record.auto_scale && has_font && area.x > BlockFace::MIN_EXTENT && area.y > BlockFace::MIN_EXTENT) {
    // Measuring at the base size rather than the current one makes repeated fits start from the
    // same point instead of building on each other.
    const vec2 m = _measure(_base_font_size);
    if (m.x > TINY && m.y > TINY) {
      // An area of 4 × 2 and a text of 0.2 × 0.06 at size 48 give a fit of 19.6, so size 941,
      // which is clamped to 512.
      const float fit = std::min(area.x * 0.98f / m.x, area.y * 0.95f / m.y);
      const int size = std::clamp(int(std::lround(double(_base_font_size) * fit)), MIN_FIT_FONT_SIZE, MAX_FONT_SIZE);
      _label->set_font_size(size);
      const vec2 m2 = _measure(size);
      float u = 1.0f;
      // This scale makes up for what rounding and the clamp left over. If the text grows in
      // proportion, the example is 2.13 wide at 512 and u is about 1.84.
      if (m2.x > TINY && m2.y > TINY) u = std::min(area.x * 0.98f / m2.x, area.y * 0.95f / m2.y);
      scale = c * std::clamp(u, 0.01f, 100.0f);
    }
  }
  if (_record.stretch && has_font && area.x > BlockFace::MIN_EXTENT) {
    const float w = _measure(_label->font_size()).x;
    // Starting from c.x, not scale.x, lets stretch replace the auto-scale factor in width and
    // leave the height alone: an area 2 wide and a text 0.5 wide give a factor of 3.96.
    if (w > TINY) scale.x = c.x * std::clamp(area.x * 0.99f / w, 0.001f, 20.0f);
  }
  _label->set_transform(
      engine::Transform3D(engine::basis_scaled(engine::basis_from_euler_yxz(_turn), scale), _label->position()));
  _apply_outline();
  if (has_font) sync_pick(_label->transform(), measured_size(), _record.id);
}

// Repeats the last step of _fit for a pick that arrives after it.
void TextLabelNode::pick_added() {
  if (_label && !_font_key.isEmpty()) sync_pick(_label->transform(), measured_size(), _record.id);
}

void TextLabelNode::set_parent_half(const vec3& half) { BlockFaceComponent::set_parent_half(half); }

void TextLabelNode::set_block_size(const vec3& size) {
  // The size is stored first because _fit_area reads it through block_size().
  BlockFaceComponent::set_block_size(size);
  _fit();
}

void TextLabelNode::set_text(const QString& text) {
  // The record must change too, since _fit looks there to see whether the text is empty.
  _record.text = text;
  if (!_label) return;
  _label->set_text(text);
  _fit();
}

std::optional<EditorBox> TextLabelNode::get_editor_box() const {
  if (!_label || _font_key.isEmpty()) return std::nullopt;
  return editor_box_of(_label, measured_size());
}
