#include "world/text_pool.h"

QString TextPool::intern(const QString& text) {
  if (text.isEmpty()) return detached(text);
  auto it = _texts.constFind(text);
  if (it != _texts.constEnd()) return *it;
  if (_max_texts > 0 && _texts.size() >= _max_texts) _texts.clear();
  return *_texts.insert(detached(text));
}

QString TextPool::detached(const QString& text) {
  // An empty text keeps whether it was null, and needs no storage.
  if (text.isEmpty()) return text.isNull() ? QString() : QStringLiteral("");
  return QString(text.constData(), text.size());
}
