// Reading and writing a settings file of 200,000 keys in one section: the
// reader must stay linear in the number of keys.

#include "engine/core/config_file.h"

#include <QElapsedTimer>
#include <cstdio>

int main() {
  constexpr int KEYS = 200000;
  constexpr double TARGET_MS = 1000.0;
  QString text = QStringLiteral("[general]\n");
  for (int i = 0; i < KEYS; ++i) text += QStringLiteral("key_%1=%2\n").arg(i).arg(i * 0.5);

  QElapsedTimer t;
  t.start();
  engine::ConfigFile cfg;
  cfg.parse(text);
  const double parse_ms = double(t.nsecsElapsed()) / 1e6;

  t.restart();
  for (int i = 0; i < KEYS; ++i) cfg.set_value(QStringLiteral("general"), QStringLiteral("key_%1").arg(i), i);
  const QString out = cfg.to_text();
  const double rewrite_ms = double(t.nsecsElapsed()) / 1e6;

  std::printf("config file, %d keys: parse %.1f ms, set every key and write %.1f ms (%lld characters)\n", KEYS,
              parse_ms, rewrite_ms, static_cast<long long>(out.size()));
  std::printf("parse against %.0f ms: ratio %.3f (target <= 1)\n", TARGET_MS, parse_ms / TARGET_MS);
  return cfg.get_section_keys(QStringLiteral("general")).size() == KEYS ? 0 : 1;
}
