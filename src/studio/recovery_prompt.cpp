/*
 * Asks whether to restore or discard a recovery snapshot and reports the answer through one of
 * three signals. The buttons emit their own signal and then close with a result that is not
 * Rejected; the finished handler turns a Rejected result into dismissed. The prompt positions
 * itself but does not show itself.
 */
#include "studio/recovery_prompt.h"

#include "shell/stylesheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RecoveryPrompt::RecoveryPrompt(int block_count, QWidget* window) : QDialog(window) {
  setObjectName(QStringLiteral("RecoveryPrompt"));
  setWindowTitle(QStringLiteral("Recover unsaved changes"));
  // The object deletes itself once closed, so a holder must not keep a plain pointer to it past
  // the answer.
  setAttribute(Qt::WA_DeleteOnClose, true);
  setFixedSize(WIDTH, HEIGHT);
  const QString text = Stylesheet::css(Stylesheet::POPUP_TEXT_COLOR);
  setStyleSheet(Stylesheet::popup_menu_style().rule(QStringLiteral("QDialog")) +
                QStringLiteral(" QLabel { color: %1; font-size: 13px; }").arg(text) +
                Stylesheet::button_normal().rule(QStringLiteral(" QPushButton")) +
                QStringLiteral(" QPushButton { color: %1; min-width: 80px; }").arg(text) +
                Stylesheet::button_hover().rule(QStringLiteral(" QPushButton:hover")) +
                Stylesheet::button_pressed().rule(QStringLiteral(" QPushButton:pressed")));

  auto* box = new QVBoxLayout(this);
  _label = new QLabel(text_for(block_count), this);
  _label->setTextFormat(Qt::PlainText);
  _label->setWordWrap(true);
  _label->setAlignment(Qt::AlignCenter);
  box->addWidget(_label, 1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  _restore = new QPushButton(QStringLiteral("Restore"), this);
  _discard = new QPushButton(QStringLiteral("Discard"), this);
  // Enter chooses Restore unless the focus has moved to the other button.
  _restore->setDefault(true);
  row->addWidget(_restore);
  row->addWidget(_discard);
  row->addStretch(1);
  box->addLayout(row);

  // Exactly one of the three signals per prompt.
  connect(_restore, &QPushButton::clicked, this, [this] {
    Q_EMIT restore_chosen();
    done(QDialog::Accepted);
  });
  connect(_discard, &QPushButton::clicked, this, [this] {
    Q_EMIT discard_chosen();
    // The result 2 is neither Rejected (0) nor Accepted (1). With 0 here the handler below would
    // emit dismissed on top of discard_chosen.
    done(2);
  });
  connect(this, &QDialog::finished, this, [this](int result) {
    if (result == QDialog::Rejected) Q_EMIT dismissed();
  });

  if (window) {
    // The fixed size makes this right before the prompt is ever shown: 260 left of the centre and
    // 100 above it.
    const QPoint centre = window->mapToGlobal(window->rect().center());
    move(centre - QPoint(WIDTH / 2, HEIGHT / 2));
  }
}

QString RecoveryPrompt::text_for(int block_count) {
  return QStringLiteral("A newer recovery snapshot was found (%1 blocks).\nRestore it? The current saved project will stay as is.")
      .arg(block_count);
}

QString RecoveryPrompt::text() const { return _label ? _label->text() : QString(); }
