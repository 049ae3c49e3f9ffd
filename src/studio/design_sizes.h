#pragma once

#include <QSize>
#include <functional>

class QWidget;

// Sizes a control in interface pixels and keeps them on it, so that a later
// interface scale can size it again: the ribbon and the menu bar are built
// once, at the scale of their start.
namespace design_sizes {

using Px = std::function<int(double)>;

// For a button, caption_pad >= 0 also keeps it wide enough for its caption
// (or icon) plus caption_pad pixels of its style's padding and border.
void min_size(QWidget* w, QSize design, const Px& px, int caption_pad = -1);
void fixed_size(QWidget* w, QSize design, const Px& px);
void fixed_width(QWidget* w, int design, const Px& px);
void fixed_height(QWidget* w, int design, const Px& px);
void font(QWidget* w, int design, const Px& px);
// For buttons only.
void icon(QWidget* w, int design, const Px& px);

// Sizes every control under root that was sized above again, at px.
void apply(QWidget* root, const Px& px);

}  // namespace design_sizes
