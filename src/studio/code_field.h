#pragma once

#include <QTextEdit>

// The script editor's code area: a plain-text editor with a gutter of
// zero-padded line numbers, a few pixels of extra space between lines (the
// reason it is a full text edit: the plain one ignores line heights) and
// fixed colours. Ctrl+S and Ctrl+R typed here are the editor's, not the
// window's; the Delete key deletes text.
class CodeField : public QTextEdit {
  Q_OBJECT
public:
  static constexpr int FONT_SIZE = 14;
  static constexpr int EXTRA_LINE_SPACING = 4;

  explicit CodeField(QWidget* parent = nullptr);

  // The gutter's text for a line (1-based): at least two digits.
  static QString line_label(int line);
  int gutter_width() const;
  // Sets the colours again (background, text, caret, selection, gutter).
  void apply_colours();
  // Puts the extra line spacing on every line of the text (after a load).
  void space_lines();

Q_SIGNALS:
  void save_requested();
  void run_requested();

protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  friend class CodeGutter;
  void _paint_gutter(QPaintEvent* e);

  QWidget* _gutter = nullptr;
};
