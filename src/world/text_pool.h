#pragma once

#include <QSet>
#include <QString>

// Texts that many blocks repeat (shape, material, colour and parent names)
// kept once each, in storage of their own: a block that kept the text it was
// read with would keep the page of the parsed file around it alive after the
// file is dropped.
class TextPool {
public:
  // max_texts > 0 empties the pool when it would hold more; 0 keeps every text.
  explicit TextPool(int max_texts = 0) : _max_texts(max_texts) {}

  // The pool's text equal to this one.
  QString intern(const QString& text);
  int size() const { return int(_texts.size()); }

  // A text equal to this one in new storage, for a text nothing else repeats.
  static QString detached(const QString& text);

private:
  QSet<QString> _texts;
  int _max_texts = 0;
};
