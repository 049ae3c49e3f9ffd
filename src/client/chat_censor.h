#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

// Hides whole chat lines that hold one of the hard terms, however they are
// spelled: case, blanks, punctuation, invisible characters, stretched letters,
// digits for letters and look-alike letters of other alphabets all fold away.
class ChatCensor {
public:
  static inline const QString HIDDEN = QStringLiteral("[message hidden]");
  // Where the shipped term list lives among the resources (one term a line, '#' comments).
  static inline const QString TERMS_RESOURCE = QStringLiteral("chat/hard_terms.txt");

  static QString sanitize(const QString& text, const QString& replacement = HIDDEN);
  static bool matches_hard_term(const QString& text);
  // The text reduced to one run of the letters a to z.
  static QString fold(const QString& text);
  static void _ensure_patterns();

  // The terms as loaded (the shipped list unless replaced).
  static QStringList hard_terms();
  // Tests put in invented terms; an empty list goes back to the shipped one.
  static void set_terms_for_test(const QStringList& terms);

private:
  static QStringList _load_terms();
};
