/*
 * Each sizing call stores the unscaled design value on the widget as a dynamic property and then
 * sizes the widget through px. A later apply walks a widget tree and sizes again from those stored
 * values, so repeated scale changes never add up. Widgets without the properties keep their size.
 */
#include "studio/design_sizes.h"

#include "engine/ui/font.h"

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace design_sizes {
namespace {

constexpr const char* MIN = "zv_design_min";
constexpr const char* FIXED = "zv_design_fixed";
constexpr const char* FIXED_W = "zv_design_fixed_w";
constexpr const char* FIXED_H = "zv_design_fixed_h";
constexpr const char* FONT = "zv_design_font";
constexpr const char* ICON = "zv_design_icon";
constexpr const char* CAPTION_PAD = "zv_design_caption_pad";

QSize scaled(QSize s, const Px& px) { return QSize(px(s.width()), px(s.height())); }

// The width a button's caption is drawn whole in: a layout short of room
// shrinks a control to its minimum, and a narrower button cuts its caption
// ("Un...up"). 0 for other controls.
int caption_width(QWidget* w) {
  const QVariant pad = w->property(CAPTION_PAD);
  auto* b = qobject_cast<QAbstractButton*>(w);
  if (!pad.isValid() || !b) return 0;
  // The wider of caption and icon counts: a 60 pixel caption, a 16 pixel icon and a pad of 12 give
  // 72.
  return std::max(b->fontMetrics().horizontalAdvance(b->text()), b->iconSize().width()) + pad.toInt();
}

// Applies every stored property, not just the one set last, so a font set after a minimum also
// widens that minimum.
void size_one(QWidget* w, const Px& px) {
  // Font and icon first: the minimum makes room for the caption at their size.
  if (const QVariant v = w->property(FONT); v.isValid()) w->setFont(engine::ui::Font::font(px(v.toInt())));
  if (const QVariant v = w->property(ICON); v.isValid()) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setIconSize(QSize(px(v.toInt()), px(v.toInt())));
  }
  if (const QVariant v = w->property(MIN); v.isValid()) {
    QSize min = scaled(v.toSize(), px);
    min.setWidth(std::max(min.width(), caption_width(w)));
    w->setMinimumSize(min);
  }
  // Fixed sizes come after the minimum because they set minimum and maximum alike and must win
  // over it.
  if (const QVariant v = w->property(FIXED); v.isValid()) w->setFixedSize(scaled(v.toSize(), px));
  if (const QVariant v = w->property(FIXED_W); v.isValid()) w->setFixedWidth(px(v.toInt()));
  if (const QVariant v = w->property(FIXED_H); v.isValid()) w->setFixedHeight(px(v.toInt()));
}

}  // namespace

void min_size(QWidget* w, QSize design, const Px& px, int caption_pad) {
  w->setProperty(MIN, design);
  // A negative pad leaves one stored by an earlier call in place.
  if (caption_pad >= 0) w->setProperty(CAPTION_PAD, caption_pad);
  size_one(w, px);
}
void fixed_size(QWidget* w, QSize design, const Px& px) {
  w->setProperty(FIXED, design);
  size_one(w, px);
}
void fixed_width(QWidget* w, int design, const Px& px) {
  w->setProperty(FIXED_W, design);
  size_one(w, px);
}
void fixed_height(QWidget* w, int design, const Px& px) {
  w->setProperty(FIXED_H, design);
  size_one(w, px);
}
void font(QWidget* w, int design, const Px& px) {
  w->setProperty(FONT, design);
  size_one(w, px);
}
void icon(QWidget* w, int design, const Px& px) {
  w->setProperty(ICON, design);
  size_one(w, px);
}

void apply(QWidget* root, const Px& px) {
  if (!root) return;
  size_one(root, px);
  // findChildren covers all depths but not root itself, hence the separate call above.
  for (QWidget* w : root->findChildren<QWidget*>()) size_one(w, px);
}

}  // namespace design_sizes
