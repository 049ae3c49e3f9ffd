#pragma once

// Reading screenshots in GL tests.

#include "engine/math/math.h"

#include <QColor>
#include <QImage>

namespace zvtest {

// Mean colour (0..255 per channel) of the square of half size `half` around a pixel.
inline engine::vec3 mean_rgb(const QImage& img, const engine::vec2& at, int half) {
  engine::vec3 sum(0.0f);
  int n = 0;
  for (int y = int(at.y) - half; y <= int(at.y) + half; ++y) {
    for (int x = int(at.x) - half; x <= int(at.x) + half; ++x) {
      if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
      const QColor q = img.pixelColor(x, y);
      sum += engine::vec3(float(q.red()), float(q.green()), float(q.blue()));
      ++n;
    }
  }
  return n ? sum / float(n) : engine::vec3(0.0f);
}

inline float luminance(const engine::vec3& c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; }

}  // namespace zvtest
