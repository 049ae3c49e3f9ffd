#pragma once

#include <QImage>
#include <QSize>

// Resamples a picture with a three-lobed Lanczos filter, one axis at a time;
// sharper than the toolkit's bilinear smoothing when shrinking a lot.
QImage lanczos_scale(const QImage& source, const QSize& size);
