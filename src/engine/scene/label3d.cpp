/*
 * Turns a text into a padded picture and a rectangle in local units to show it on. Setters that
 * alter the look or size mark the picture as outdated and raise its revision; it is painted again
 * only when next asked for. The scene is told through the label's slot, and write_render_record
 * refreshes picture and quad when the revision differs from the record's. Measuring and painting
 * share the same line breaking, and painting and the quad the same padding, so these must change
 * together.
 */
#include "engine/scene/label3d.h"

#include "engine/core/resources.h"
#include "engine/scene/render_scene.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace engine {

namespace {
// Family name by font path, shared by all labels so that a file is registered with Qt once. An
// empty name records a file that failed and is not tried again.
QHash<QString, QString>& font_file_cache() {
  static QHash<QString, QString> cache;
  return cache;
}

QString generic_family(const QString& name) {
  QFont::StyleHint hint;
  const QString n = name.toLower();
  if (n == QLatin1String("sans-serif")) hint = QFont::SansSerif;
  else if (n == QLatin1String("serif")) hint = QFont::Serif;
  else if (n == QLatin1String("monospace")) hint = QFont::Monospace;
  else if (n == QLatin1String("cursive")) hint = QFont::Cursive;
  else return QString();
  QFont f;
  f.setStyleHint(hint);
  // Without a family name Qt picks by the style hint; QFontInfo then tells which installed family
  // that is.
  f.setFamily(QString());
  const QString fam = QFontInfo(f).family();
  return fam.isEmpty() ? QGuiApplication::font().family() : fam;
}
}  // namespace

Label3D::Label3D(const QString& name) : Node3D(name) {
  if (qGuiApp) _family = QGuiApplication::font().family();
}

Label3D::~Label3D() { _unregister(); }

// For changes that touch the picture or the quad. The revision matters as much as the flag:
// write_render_record compares only the revision.
void Label3D::_changed() {
  _image_dirty = true;
  ++_image_rev;
  _record_changed();
}

void Label3D::_record_changed() {
  if (_scene && _slot >= 0) _scene->mark_label_dirty(_slot);
}

void Label3D::set_billboard(Billboard b) { _set_drawn(_billboard, b); }
void Label3D::set_no_depth_test(bool on) { _set_drawn(_no_depth_test, on); }
void Label3D::set_fixed_size(bool on) { _set_drawn(_fixed_size, on); }
void Label3D::set_shaded(bool on) { _set_drawn(_shaded, on); }
void Label3D::set_double_sided(bool on) { _set_drawn(_double_sided, on); }
void Label3D::set_render_priority(int p) { _set_drawn(_priority, p); }
void Label3D::set_outline_render_priority(int p) { _set_drawn(_outline_priority, p); }

void Label3D::set_text(const QString& text) {
  if (_text == text) return;
  _text = text;
  _changed();
}

// Earlier names win. Installed families match in any letter case and come back in their installed
// spelling. A generic name that resolves ends the search: for Foo, serif, Arial without Foo
// installed, Arial is not looked at.
QString Label3D::first_installed_family(const QStringList& families) {
  if (!qGuiApp) return QString();
  const QStringList installed = QFontDatabase::families();
  for (const QString& f : families) {
    for (const QString& i : installed) {
      if (i.compare(f, Qt::CaseInsensitive) == 0) return i;
    }
    const QString g = generic_family(f);
    if (!g.isEmpty()) return g;
  }
  return QGuiApplication::font().family();
}

// Takes the path as a file first, then as a shipped resource. Returns false when the label ended
// up on a fallback family. Without a GUI application nothing is cached, so a later call can still
// load the file.
bool Label3D::set_font_file(const QString& path, const QStringList& fallbacks) {
  QString family;
  if (qGuiApp) {
    auto& cache = font_file_cache();
    auto it = cache.find(path);
    if (it != cache.end()) {
      family = it.value();
    } else {
      QString real = path;
      if (!QFile::exists(real)) real = Resources::path(path);
      if (!real.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(real);
        const QStringList fams = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!fams.isEmpty()) family = fams.first();
      }
      cache.insert(path, family);
    }
  }
  if (family.isEmpty()) {
    set_font_families(fallbacks.isEmpty() ? QStringList{QStringLiteral("sans-serif")} : fallbacks);
    return false;
  }
  set_font_family(family);
  return true;
}

void Label3D::set_font_families(const QStringList& families) { set_font_family(first_installed_family(families)); }

void Label3D::set_font_family(const QString& family) {
  if (_family == family) return;
  _family = family;
  _changed();
}

void Label3D::set_font_embolden(float strength) {
  if (_embolden == strength) return;
  _embolden = strength;
  _changed();
}

// Pixel size doesn't affect the picture, yet its setter belongs here: the record's quad is
// refreshed only together with the picture's revision.
#define ZV_SETTER(fn, field, type) \
  void Label3D::fn(type v) {       \
    if (field == v) return;        \
    field = v;                     \
    _changed();                    \
  }
ZV_SETTER(set_font_size, _font_size, int)
ZV_SETTER(set_pixel_size, _pixel_size, float)
ZV_SETTER(set_outline_size, _outline_size, int)
ZV_SETTER(set_outline_modulate, _outline_color, const Color&)
ZV_SETTER(set_line_spacing, _line_spacing, float)
ZV_SETTER(set_width, _width, float)
ZV_SETTER(set_autowrap, _autowrap, Autowrap)
ZV_SETTER(set_horizontal_alignment, _halign, HAlign)
ZV_SETTER(set_vertical_alignment, _valign, VAlign)
#undef ZV_SETTER

void Label3D::set_modulate(const Color& c) {
  if (_modulate == c) return;
  const bool rgb_changed = c.r != _modulate.r || c.g != _modulate.g || c.b != _modulate.b;
  _modulate = c;
  // Alpha is applied when drawing: fades do not re-make the image.
  if (rgb_changed) _changed();
  else _record_changed();
}

QFont Label3D::make_font(int font_size) const {
  QFont f(_family);
  f.setPixelSize(std::max(font_size, 1));
  // 0 keeps the normal weight, 0.3 gives DemiBold, and 0.5 or more gives Bold.
  if (_embolden > 0.0f) f.setWeight(_embolden >= 0.5f ? QFont::Bold : QFont::DemiBold);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QStringList Label3D::_lines(const QFont& f) const {
  const QStringList paragraphs = _text.split(QLatin1Char('\n'));
  if (_autowrap == Autowrap::Off || _width <= 0.0f) return paragraphs;
  const QFontMetricsF fm(f);
  // The wrap width is in pixels at _font_size, so it grows with the measured size: width 200 at
  // size 32 becomes 400 when measured at 64, and lines break at much the same words.
  const float scale = float(f.pixelSize()) / float(std::max(_font_size, 1));
  const qreal limit = _width * scale;
  QStringList out;
  for (const QString& para : paragraphs) {
    const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString line;
    for (const QString& w : words) {
      const QString candidate = line.isEmpty() ? w : line + QLatin1Char(' ') + w;
      // The first word of a line is taken whatever its width, so a word wider than the limit
      // overflows on its own line instead of leaving an empty one before it.
      if (!line.isEmpty() && fm.horizontalAdvance(candidate) > limit) {
        out << line;
        line = w;
      } else {
        line = candidate;
      }
    }
    // Also reached by a paragraph without words, which keeps blank lines in the text.
    out << line;
  }
  return out;
}

QSizeF Label3D::measure_text(int font_size) const {
  if (_text.isEmpty() || !qGuiApp) return QSizeF(0, 0);
  const QFont f = make_font(font_size);
  const QFontMetricsF fm(f);
  const QStringList lines = _lines(f);
  qreal w = 0;
  for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
  const qreal spacing = _line_spacing * qreal(font_size) / qreal(std::max(_font_size, 1));
  // Spacing goes between lines only: three lines get two gaps.
  const qreal h = fm.height() * lines.size() + spacing * std::max(0, int(lines.size()) - 1);
  return QSizeF(w, h);
}

QRectF Label3D::quad_rect() const {
  const QSizeF s = text_size();
  // Room for the outline plus two pixels. Text of 100 × 20 with outline 4, centred both ways,
  // gives pad 6 and, before scaling, a rectangle from (-56, -16) sized 112 × 32.
  const qreal pad = _outline_size + 2;
  qreal x0 = 0, y0 = 0;
  switch (_halign) {
    case HAlign::Left: x0 = 0; break;
    case HAlign::Center: x0 = -s.width() / 2; break;
    case HAlign::Right: x0 = -s.width(); break;
  }
  // y up: "Top" keeps the text's top at the origin.
  switch (_valign) {
    case VAlign::Top: y0 = -s.height(); break;
    case VAlign::Center: y0 = -s.height() / 2; break;
    case VAlign::Bottom: y0 = 0; break;
  }
  return QRectF((x0 - pad) * _pixel_size, (y0 - pad) * _pixel_size, (s.width() + 2 * pad) * _pixel_size,
                (s.height() + 2 * pad) * _pixel_size);
}

QPainterPath Label3D::_text_path(const QSizeF& s, qreal pad) const {
  const QFont f = make_font(_font_size);
  const QFontMetricsF fm(f);
  QPainterPath path;
  const QStringList lines = _lines(f);
  // addText places the baseline, so the first line starts one ascent below the padding.
  qreal y = pad + fm.ascent();
  for (const QString& l : lines) {
    const qreal lw = fm.horizontalAdvance(l);
    qreal x = pad;
    if (_halign == HAlign::Center) x = pad + (s.width() - lw) / 2;
    else if (_halign == HAlign::Right) x = pad + s.width() - lw;
    path.addText(QPointF(x, y), f, l);
    y += fm.height() + _line_spacing;
  }
  return path;
}

QRectF Label3D::ink_rect() const {
  const QSizeF s = text_size();
  if (s.isEmpty()) return QRectF();
  // Image pixels (y down, from the padded corner) into the quad's local units (y up).
  const qreal pad = _outline_size + 2;
  const QRectF ink = _text_path(s, pad).boundingRect();
  const QRectF q = quad_rect();
  // The quad's bottom() is its upper edge with y up, and the flip counts down from there: with an
  // upper edge of 16 and ink from 10 to 22, the result spans -6 to 6 in unscaled pixels.
  return QRectF(q.left() + ink.left() * _pixel_size, q.bottom() - ink.bottom() * _pixel_size, ink.width() * _pixel_size,
                ink.height() * _pixel_size);
}

const Image& Label3D::image() const {
  if (!_image_dirty) return _image;
  _image_dirty = false;
  const QSizeF s = text_size();
  if (s.isEmpty()) {
    _image = Image();
    return _image;
  }
  const int pad = _outline_size + 2;
  const int w = int(std::ceil(s.width())) + 2 * pad;
  const int h = int(std::ceil(s.height())) + 2 * pad;
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is converted.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPainterPath path = _text_path(s, pad);
    if (_outline_size > 0 && _outline_color.a > 0.0f) {
      QPen pen(Color(_outline_color.r, _outline_color.g, _outline_color.b, _outline_color.a).to_qcolor());
      // The pen is centred on the glyph edge, and the fill painted afterwards covers its inner
      // half, so an outline of 4 shows about 2 pixels.
      pen.setWidthF(_outline_size);
      pen.setJoinStyle(Qt::RoundJoin);
      p.strokePath(path, pen);
    }
    p.fillPath(path, Color(_modulate.r, _modulate.g, _modulate.b, 1.0f).to_qcolor());
  }
  _image = Image::from_qimage(img);
  return _image;
}

void Label3D::write_render_record(LabelRecord& r) const {
  // Skipped while the revision is the same, so a moving or fading label doesn't pay for a new
  // picture.
  if (r.image_revision != _image_rev) {
    r.image = image();
    r.image_revision = _image_rev;
    const QRectF q = quad_rect();
    r.quad_position = vec2(float(q.x()), float(q.y()));
    r.quad_size = vec2(float(q.width()), float(q.height()));
  }
  r.visible = is_visible_in_tree();
  r.transform = global_transform();
  r.font_size = _font_size;
  r.pixel_size = _pixel_size;
  r.outline_size = _outline_size;
  r.billboard = _billboard;
  r.alpha = _modulate.a;
  r.no_depth_test = _no_depth_test;
  r.fixed_size = _fixed_size;
  r.shaded = _shaded;
  r.double_sided = _double_sided;
  r.render_priority = _priority;
  r.outline_render_priority = _outline_priority;
}

void Label3D::enter_tree() {
  Node3D::enter_tree();
  _unregister();
  _scene = RenderScene::of(this);
  if (_scene) _slot = _scene->add_label(this);
}

void Label3D::exit_tree() {
  _unregister();
  Node3D::exit_tree();
}

void Label3D::_unregister() {
  if (_scene && _slot >= 0) _scene->remove_label(_slot);
  // Cleared so that a second call does nothing, as when the destructor runs after exit_tree.
  _scene = nullptr;
  _slot = -1;
}

}  // namespace engine
