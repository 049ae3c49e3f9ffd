/*
 * A plain-text code editor with a strip of line numbers, fixed colours, a caret of its own, and
 * Ctrl+S and Ctrl+R turned into signals. The strip is a child widget that asks the field for its
 * width and hands its painting back to _paint_gutter(). The viewport's left margin keeps the text
 * clear of the strip, so both are measured with gutter_width(). Scrolling, edits and a changed
 * line count make the strip repaint.
 */
#include "studio/code_field.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

namespace {

const QColor BACKGROUND = QColor::fromRgbF(0.07f, 0.07f, 0.09f);
const QColor TEXT = QColor::fromRgbF(0.85f, 0.87f, 0.9f);
const QColor CARET = QColor::fromRgbF(1.0f, 1.0f, 1.0f);
const QColor SELECTION = QColor::fromRgbF(0.2f, 0.35f, 0.6f, 0.6f);
const QColor LINE_NUMBERS = QColor::fromRgbF(0.45f, 0.48f, 0.55f);

bool is_editor_key(const QKeyEvent* k) {
  // AltGr arrives as Ctrl+Alt on Windows, so a character typed with it must not count as a
  // command. Shift is not excluded: Ctrl+Shift+S counts as Ctrl+S.
  const bool ctrl = (k->modifiers() & Qt::ControlModifier) && !(k->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
  return (ctrl && (k->key() == Qt::Key_S || k->key() == Qt::Key_R)) || k->key() == Qt::Key_Delete;
}

}  // namespace

class CodeGutter : public QWidget {
public:
  explicit CodeGutter(CodeField* field) : QWidget(field), _field(field) {}
  QSize sizeHint() const override { return QSize(_field->gutter_width(), 0); }

protected:
  void paintEvent(QPaintEvent* e) override { _field->_paint_gutter(e); }

private:
  CodeField* _field;
};

CodeField::CodeField(QWidget* parent) : QTextEdit(parent) {
  _gutter = new CodeGutter(this);
  setAcceptRichText(false);
  // Without wrapping a block is one row on screen, which suits the strip's one number per block.
  setLineWrapMode(QTextEdit::NoWrap);
  setFrameShape(QFrame::NoFrame);
  // Four spaces wide in the font of this moment; a font set later needs the distance set again.
  setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
  // The width depends on the number of digits, so the step from 99 to 100 lines widens the margin.
  connect(document(), &QTextDocument::blockCountChanged, this, [this] {
    setViewportMargins(gutter_width(), 0, 0, 0);
    _gutter->update();
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, _gutter, qOverload<>(&QWidget::update));
  connect(this, &QTextEdit::textChanged, _gutter, qOverload<>(&QWidget::update));
  setViewportMargins(gutter_width(), 0, 0, 0);
  apply_colours();
}

QString CodeField::line_label(int line) { return QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0')); }

int CodeField::gutter_width() const {
  const int digits = int(line_label(std::max(1, document()->blockCount())).size());
  // With digits 8 pixels wide, 100 lines need 10 + 3 * 8 = 34 pixels. Of the 10, _paint_gutter()
  // leaves 6 to the right of the number, and 4 remain on its left.
  return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeField::apply_colours() {
  QPalette p = palette();
  p.setColor(QPalette::Base, BACKGROUND);
  p.setColor(QPalette::Text, TEXT);
  p.setColor(QPalette::Highlight, SELECTION);
  p.setColor(QPalette::HighlightedText, TEXT);
  setPalette(p);
  // The colours are given again as a style sheet because one set on the application would win over
  // the palette. Each arg() fills the lowest number left, so the calls must stay in the order of
  // %1 to %10.
  setStyleSheet(QStringLiteral("QTextEdit { background-color: rgb(%1, %2, %3); color: rgb(%4, %5, %6);"
                               " selection-background-color: rgba(%7, %8, %9, %10); border: none; }")
                    .arg(BACKGROUND.red())
                    .arg(BACKGROUND.green())
                    .arg(BACKGROUND.blue())
                    .arg(TEXT.red())
                    .arg(TEXT.green())
                    .arg(TEXT.blue())
                    .arg(SELECTION.red())
                    .arg(SELECTION.green())
                    .arg(SELECTION.blue())
                    .arg(SELECTION.alphaF()));
  if (_gutter) _gutter->update();
}

void CodeField::space_lines() {
  // Lines made later by typing or pasting take the format of the line they
  // split, so this runs once per loaded text.
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  QTextBlockFormat f;
  f.setLineHeight(EXTRA_LINE_SPACING, QTextBlockFormat::LineDistanceHeight);
  // Merging sets the line height alone and keeps whatever else the block formats hold.
  c.mergeBlockFormat(f);
}

bool CodeField::event(QEvent* e) {
  // Menu shortcuts of the window would take these keys before the field.
  if (e->type() == QEvent::ShortcutOverride && is_editor_key(static_cast<QKeyEvent*>(e))) {
    // An accepted override makes Qt deliver the key to the field as an ordinary key press.
    // keyPressEvent() then turns Ctrl+S and Ctrl+R into signals and leaves Delete to the text
    // edit.
    e->accept();
    return true;
  }
  return QTextEdit::event(e);
}

void CodeField::keyPressEvent(QKeyEvent* e) {
  // The same modifier test as in is_editor_key(); if they drift apart, a key is taken from the
  // window's menus and then not handled here.
  const bool ctrl = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
  if (ctrl && e->key() == Qt::Key_S) {
    e->accept();
    Q_EMIT save_requested();
    return;
  }
  if (ctrl && e->key() == Qt::Key_R) {
    e->accept();
    Q_EMIT run_requested();
    return;
  }
  QTextEdit::keyPressEvent(e);
}

void CodeField::resizeEvent(QResizeEvent* e) {
  QTextEdit::resizeEvent(e);
  const QRect r = contentsRect();
  // The strip belongs to the field and not to the viewport, so no layout or scrolling moves it and
  // it is placed by hand over the left margin.
  _gutter->setGeometry(QRect(r.left(), r.top(), gutter_width(), r.height()));
}

void CodeField::paintEvent(QPaintEvent* e) {
  QTextEdit::paintEvent(e);
  // The caret in its own colour, drawn over the text's.
  if (hasFocus() && !isReadOnly()) {
    QPainter p(viewport());
    const QRect r = cursorRect();
    // At least one pixel wide, so a cursor width of 0 still shows a caret.
    p.fillRect(QRect(r.left(), r.top(), std::max(1, cursorWidth()), r.height()), CARET);
  }
}

void CodeField::_paint_gutter(QPaintEvent* e) {
  QPainter p(_gutter);
  p.fillRect(e->rect(), BACKGROUND);
  p.setPen(LINE_NUMBERS);
  p.setFont(font());
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  const int scroll = verticalScrollBar()->value();
  const int line_h = fontMetrics().height();
  // From the line at the top of the view down to the first below it.
  for (QTextBlock block = cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
    const QRectF r = layout->blockBoundingRect(block);
    // Block positions count from the top of the document: a block at 400 with the view scrolled by
    // 380 is drawn at 20.
    const int top = int(r.top()) - scroll;
    // Blocks come in order from top to bottom, so the first one below the area to paint ends the
    // loop.
    if (top > e->rect().bottom()) break;
    if (top + int(r.height()) >= e->rect().top()) {
      // The height is that of the font, not of the block, so extra line spacing does not enter
      // into the number's place. Block numbers start at 0, labels at 1.
      p.drawText(0, top, _gutter->width() - 6, line_h, Qt::AlignRight,
                 line_label(block.blockNumber() + 1));
    }
  }
}
