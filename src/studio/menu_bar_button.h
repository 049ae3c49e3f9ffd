#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QPushButton>

class QMenu;

// A button of the Studio's menu bar that opens its popup below itself on a
// press. While one popup of a row is open, moving the pointer onto another
// button of the same row closes it and opens that one, as a menu bar does.
// It never takes the keyboard focus.
class MenuBarButton : public QPushButton {
  Q_OBJECT
public:
  explicit MenuBarButton(const QString& label, QWidget* parent = nullptr);

  QMenu* get_popup() const { return _popup; }
  // The buttons whose popups take over from one another on hover.
  void set_row(const QList<QPointer<MenuBarButton>>* row) { _row = row; }
  // Opens the popup under the button (after its about-to-show work).
  void open_popup();
  bool is_popup_open() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void _on_pressed();
  MenuBarButton* _row_button_at(const QPoint& global) const;

  QMenu* _popup = nullptr;
  const QList<QPointer<MenuBarButton>>* _row = nullptr;
  // When the popup last closed: a press that closed it must not reopen it.
  QElapsedTimer _closed;
};
