#pragma once

// A sculpture's operands for the bake benchmarks: overlapping cubes, spheres
// and cylinders in a loose spiral that stays compact, every fifth one carving.

#include <QVariantList>
#include <QVariantMap>
#include <cmath>

inline QVariantList sculpture_cluster(int n) {
  static const char* shapes[] = {"Cube", "Sphere", "Cylinder"};
  QVariantList ops;
  for (int i = 0; i < n; ++i) {
    const bool carve = i % 5 == 4;
    const double a = i * 0.7, r = 0.8 + 0.02 * i;
    const QVariantMap b{{"type", carve ? "Sphere" : shapes[i % 3]},
                        {"x", r * std::cos(a)},
                        {"y", 0.15 * (i % 7)},
                        {"z", r * std::sin(a)},
                        {"size_x", 1.0},
                        {"size_y", carve ? 0.7 : 1.0},
                        {"size_z", 1.0},
                        {"rot_y", i * 0.3},
                        {"material", "Plastic"},
                        {"color", "#FFFFFF"},
                        {"transparency", 0.0}};
    ops.append(QVariantMap{{"op", carve ? "subtract" : "union"}, {"block", b}});
  }
  return ops;
}
