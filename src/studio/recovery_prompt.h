#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>


// The question after a load whether to bring back a newer crash backup of
// the world: "Restore" or "Discard". Closing it without a choice (Escape, the
// window's close button) decides nothing and keeps the backup for later.
class RecoveryPrompt : public QDialog {
  Q_OBJECT
public:
  static constexpr int WIDTH = 520;
  static constexpr int HEIGHT = 200;

  RecoveryPrompt(int block_count, QWidget* window);

  static QString text_for(int block_count);

  QPushButton* restore_button() const { return _restore; }
  QPushButton* discard_button() const { return _discard; }
  QString text() const;

Q_SIGNALS:
  void restore_chosen();
  void discard_chosen();
  void dismissed();

private:
  QPointer<QLabel> _label;
  QPointer<QPushButton> _restore;
  QPointer<QPushButton> _discard;
};
