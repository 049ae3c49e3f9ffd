#pragma once

#include "engine/scene/label3d.h"
#include "world/block_face_component.h"
#include "world/text_label_record.h"

#include <QPointer>
#include <QSizeF>

// The node of one TextLabel entity: a line of text flat on one face of its
// block, in world units whatever the block's scale, fitted to the face on
// request. Children: "Label", and "TextLabelPick" in editor mode.
class TextLabelNode : public BlockFaceComponent {
  Q_OBJECT
public:
  static constexpr float PIXEL_SIZE = 0.001f;
  static constexpr int RENDER_PRIORITY = 10;
  // The largest font size drawn: the label image is made on the CPU, so a
  // record's size is drawn at most this big (the record keeps its value).
  static constexpr int MAX_FONT_SIZE = 512;
  static constexpr int MIN_FIT_FONT_SIZE = 4;
  static constexpr float BOLD_STRENGTH = 0.9f;
  static inline const QString LABEL_NAME = QStringLiteral("Label");
  static inline const QString PICK_NAME = QStringLiteral("TextLabelPick");
  static inline const QString SHIPPED_FONT = QStringLiteral("fonts/Montserrat-SemiBold.ttf");

  explicit TextLabelNode(const QString& name = QStringLiteral("TextLabel"));
  ~TextLabelNode() override;

  // Takes the whole record again; only the font stays when family and
  // boldness are unchanged.
  void apply(const QVariantMap& entity);
  void apply(const TextLabelRecord& record);
  // Takes effect at the next apply.
  void set_parent_half(const engine::vec3& half) override;
  // Fits the text again at once.
  void set_block_size(const engine::vec3& size) override;
  void set_text(const QString& text);
  std::optional<EditorBox> get_editor_box() const override;

  const TextLabelRecord& record() const { return _record; }
  engine::Label3D* label() const { return _label; }
  int base_font_size() const { return _base_font_size; }
  // "<family>|<bold>" of the font in use, empty before the first.
  const QString& font_key() const { return _font_key; }
  int font_builds() const { return _font_builds; }
  // The text's width and height in the label's own units at its current font size.
  engine::vec2 measured_size() const;

protected:
  void enter_tree() override;
  void pick_added() override;

private:
  void _ensure_label();
  void _build_font();
  void _apply_outline();
  void _fit();
  engine::vec2 _measure(int font_size) const;
  engine::vec2 _fit_area() const;

  TextLabelRecord _record;
  int _base_font_size = 48;
  engine::vec3 _turn{0.0f};
  QString _font_key;
  int _font_builds = 0;
  QPointer<engine::Label3D> _label;
};
