#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// ZolLua colouring of the script editor's code: comments, strings (which may
// run over line ends), keywords, "wait", the script globals, calls, members,
// numbers and punctuation. Fixed colours, whatever the Studio's theme.
class ScriptHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
public:
  enum class Kind { Plain, Comment, String, Keyword, Wait, Global, Call, Member, Number, Operator };

  explicit ScriptHighlighter(QTextDocument* parent);

  static QColor colour_of(Kind kind);

protected:
  void highlightBlock(const QString& text) override;

private:
  void _paint(int start, int length, Kind kind);
};
