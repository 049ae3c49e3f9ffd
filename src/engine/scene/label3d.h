#pragma once

#include "engine/math/color.h"
#include "engine/scene/image.h"
#include "engine/scene/node3d.h"
#include "engine/scene/render_records.h"

#include <QFont>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

namespace engine {

class RenderScene;

// Text in the 3D world, drawn as a textured quad in the node's x-y plane
// facing +Z. One font pixel is pixel_size local units. The text image is made
// on the CPU (so measuring works headless) and re-made only when it changes.
class Label3D : public Node3D {
  Q_OBJECT
public:
  using Billboard = LabelRecord::Billboard;
  enum class HAlign { Left, Center, Right };
  enum class VAlign { Top, Center, Bottom };
  enum class Autowrap { Off, Word };

  explicit Label3D(const QString& name = QStringLiteral("Label3D"));
  ~Label3D() override;

  const QString& text() const { return _text; }
  void set_text(const QString& text);

  // --- font
  // Loads a font file (path as given, ":/…", or a shipped resource path);
  // when it cannot be loaded the first installed family of `fallbacks` is used.
  // True when the file's font is in use.
  bool set_font_file(const QString& path, const QStringList& fallbacks = {});
  // The first installed family of the list; generic names "sans-serif",
  // "serif", "monospace" and "cursive" always resolve.
  void set_font_families(const QStringList& families);
  void set_font_family(const QString& family);
  QString font_family() const { return _family; }
  bool has_font() const { return !_family.isEmpty(); }
  // Synthetic emboldening strength (0 = regular).
  void set_font_embolden(float strength);
  float font_embolden() const { return _embolden; }
  static QString first_installed_family(const QStringList& families);

  int font_size() const { return _font_size; }
  void set_font_size(int px);
  float pixel_size() const { return _pixel_size; }
  void set_pixel_size(float s);
  int outline_size() const { return _outline_size; }
  void set_outline_size(int px);
  const Color& outline_modulate() const { return _outline_color; }
  void set_outline_modulate(const Color& c);
  const Color& modulate() const { return _modulate; }
  void set_modulate(const Color& c);
  float line_spacing() const { return _line_spacing; }
  void set_line_spacing(float px);

  Billboard billboard() const { return _billboard; }
  void set_billboard(Billboard b);
  bool no_depth_test() const { return _no_depth_test; }
  void set_no_depth_test(bool on);
  // The same size on screen at any distance: one font pixel is pixel_size
  // units per metre of depth in front of the camera.
  bool fixed_size() const { return _fixed_size; }
  void set_fixed_size(bool on);
  bool shaded() const { return _shaded; }
  void set_shaded(bool on);
  bool double_sided() const { return _double_sided; }
  void set_double_sided(bool on);
  int render_priority() const { return _priority; }
  void set_render_priority(int p);
  int outline_render_priority() const { return _outline_priority; }
  void set_outline_render_priority(int p);

  // Line width in font pixels for word wrapping.
  float width() const { return _width; }
  void set_width(float px);
  Autowrap autowrap() const { return _autowrap; }
  void set_autowrap(Autowrap a);
  HAlign horizontal_alignment() const { return _halign; }
  void set_horizontal_alignment(HAlign a);
  VAlign vertical_alignment() const { return _valign; }
  void set_vertical_alignment(VAlign a);

  // --- measuring (font pixels)
  // Width and height of the whole text at a font size (0 × 0 for empty text).
  QSizeF measure_text(int font_size) const;
  QSizeF text_size() const { return measure_text(_font_size); }
  QFont make_font(int font_size) const;
  // The box of the drawn glyphs (outline left out) in local units, in the
  // quad's frame; empty for no text.
  QRectF ink_rect() const;

  // --- for the renderer
  // The text image (outline included, straight alpha); the modulate alpha is
  // applied when drawing, not baked in.
  const Image& image() const;
  quint64 image_revision() const { return _image_rev; }
  // The quad in the node's local x-y plane, in local units.
  QRectF quad_rect() const;
  // What the renderer draws of this label (its RenderScene asks when synced);
  // the image and the quad are made again only when the text image changed.
  void write_render_record(LabelRecord& r) const;

protected:
  void enter_tree() override;
  void exit_tree() override;
  void on_global_transform_changed() override { _record_changed(); }
  void on_visibility_changed() override { _record_changed(); }

private:
  QStringList _lines(const QFont& f) const;
  // The glyph outlines in image pixels of a text of size s padded by pad.
  QPainterPath _text_path(const QSizeF& s, qreal pad) const;
  // The text image changes (and with it the record).
  void _changed();
  // Only how the image is drawn changes.
  void _record_changed();
  void _unregister();
  template <class T> void _set_drawn(T& field, const T& value) {
    if (field == value) return;
    field = value;
    _record_changed();
  }

  QString _text;
  QString _family;
  float _embolden = 0.0f;
  int _font_size = 32;
  float _pixel_size = 0.005f;
  int _outline_size = 12;
  Color _outline_color{0, 0, 0, 1};
  Color _modulate{1, 1, 1, 1};
  float _line_spacing = 0.0f;
  Billboard _billboard = Billboard::Disabled;
  bool _no_depth_test = false;
  bool _fixed_size = false;
  bool _shaded = false;
  bool _double_sided = true;
  int _priority = 0;
  int _outline_priority = -1;
  float _width = 500.0f;
  Autowrap _autowrap = Autowrap::Off;
  HAlign _halign = HAlign::Center;
  VAlign _valign = VAlign::Center;

  mutable Image _image;
  mutable bool _image_dirty = true;
  quint64 _image_rev = 1;
  QPointer<RenderScene> _scene;
  int _slot = -1;
};

}  // namespace engine
