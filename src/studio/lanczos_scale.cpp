/*
 * Resizes an image with a Lanczos filter, one axis at a time. The source indices and weights for
 * each target column and row are computed once and then reused for every line and channel, which
 * makes the cost per pixel grow with the sum of the two filter widths, not their product.
 */
#include "studio/lanczos_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double LOBES = 3.0;

double lanczos(double x) {
  // The formula below would divide zero by zero here; its limit is 1.
  if (x == 0.0) return 1.0;
  if (std::abs(x) >= LOBES) return 0.0;
  const double px = M_PI * x;
  return LOBES * std::sin(px) * std::sin(px / LOBES) / (px * px);
}

// For every target position along one axis: the first source index and the
// normalised weights of the source samples it reads.
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

Taps make_taps(int src, int dst) {
  Taps t;
  t.first.resize(dst);
  t.weights.resize(dst);
  const double scale = double(src) / dst;
  // Shrinking widens the filter so that every source pixel contributes; enlarging keeps it at
  // three lobes. From 8 to 4 pixels the scale is 2 and the support 6, so target 0 has its centre
  // at 1.0 and reads sources 0 to 7.
  const double support = LOBES * std::max(scale, 1.0);
  const double stretch = std::max(scale, 1.0);
  for (int i = 0; i < dst; ++i) {
    const double centre = (i + 0.5) * scale;
    const int lo = std::max(0, int(std::floor(centre - support)));
    const int hi = std::min(src - 1, int(std::ceil(centre + support)));
    std::vector<float> w;
    double sum = 0.0;
    for (int s = lo; s <= hi; ++s) {
      const double v = lanczos((s + 0.5 - centre) / stretch);
      w.push_back(float(v));
      sum += v;
    }
    // At the borders part of the filter is cut off. Dividing by the sum keeps flat areas at their
    // own brightness there.
    if (sum != 0.0) {
      for (float& v : w) v = float(v / sum);
    }
    t.first[i] = lo;
    t.weights[i] = std::move(w);
  }
  return t;
}

}  // namespace

QImage lanczos_scale(const QImage& source, const QSize& size) {
  if (source.isNull() || size.width() < 1 || size.height() < 1) return {};
  // Fixes four bytes per pixel, which the index arithmetic below relies on.
  const QImage src = source.convertToFormat(QImage::Format_RGBA8888);
  const int sw = src.width(), sh = src.height(), dw = size.width(), dh = size.height();
  const Taps tx = make_taps(sw, dw);
  const Taps ty = make_taps(sh, dh);
  // Rows first into a float buffer, then columns into the result.
  std::vector<float> mid(size_t(dw) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const uchar* row = src.constScanLine(y);
    for (int x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const std::vector<float>& w = tx.weights[x];
      for (size_t k = 0; k < w.size(); ++k) {
        const uchar* p = row + size_t(tx.first[x] + int(k)) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * p[c];
      }
      float* out = &mid[(size_t(y) * dw + x) * 4];
      // Kept unrounded and unclamped, so the second pass works on the exact overshoot.
      for (int c = 0; c < 4; ++c) out[c] = acc[c];
    }
  }
  QImage dst(dw, dh, QImage::Format_RGBA8888);
  for (int y = 0; y < dh; ++y) {
    uchar* row = dst.scanLine(y);
    const std::vector<float>& w = ty.weights[y];
    for (int x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < w.size(); ++k) {
        const float* p = &mid[(size_t(ty.first[y] + int(k)) * dw + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * p[c];
      }
      // Negative lobes can push a sum below 0 or above 255, which would wrap around in a byte.
      for (int c = 0; c < 4; ++c) row[size_t(x) * 4 + c] = uchar(std::clamp(std::lround(acc[c]), 0L, 255L));
    }
  }
  return dst.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
