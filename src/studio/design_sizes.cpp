#include "studio/design_sizes.h"

#include "engine/ui/font.h"

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

namespace design_sizes {
namespace {

constexpr const char* MIN = "zv_design_min";
constexpr const char* FIXED = "zv_design_fixed";
constexpr const char* FIXED_W = "zv_design_fixed_w";
constexpr const char* FIXED_H = "zv_design_fixed_h";
constexpr const char* FONT = "zv_design_font";
constexpr const char* ICON = "zv_design_icon";

QSize scaled(QSize s, const Px& px) { return QSize(px(s.width()), px(s.height())); }

void size_one(QWidget* w, const Px& px) {
  if (const QVariant v = w->property(MIN); v.isValid()) w->setMinimumSize(scaled(v.toSize(), px));
  if (const QVariant v = w->property(FIXED); v.isValid()) w->setFixedSize(scaled(v.toSize(), px));
  if (const QVariant v = w->property(FIXED_W); v.isValid()) w->setFixedWidth(px(v.toInt()));
  if (const QVariant v = w->property(FIXED_H); v.isValid()) w->setFixedHeight(px(v.toInt()));
  if (const QVariant v = w->property(FONT); v.isValid()) w->setFont(engine::ui::Font::font(px(v.toInt())));
  if (const QVariant v = w->property(ICON); v.isValid()) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setIconSize(QSize(px(v.toInt()), px(v.toInt())));
  }
}

}  // namespace

void min_size(QWidget* w, QSize design, const Px& px) {
  w->setProperty(MIN, design);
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
  for (QWidget* w : root->findChildren<QWidget*>()) size_one(w, px);
}

}  // namespace design_sizes
