#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <functional>

#include <QColorDialog>

// The properties panel's colour chooser in a popup: the whole chooser (hue,
// hex field, OK and Cancel). A colour applies as it is chosen; OK keeps it,
// Cancel and Escape put back the colour the popup opened with.
class ColorPopup : public QFrame {
  Q_OBJECT
public:
  ColorPopup(const QString& name, std::function<void(const QColor&)> changed);

  QColorDialog* picker() const { return _picker; }
  // Shows the colour without applying it; Cancel returns to it.
  void start_with(const QColor& color);
  // Big enough for the whole chooser, never below the least size given.
  QSize whole_size(const QSize& least) const;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void _cancel();

  QPointer<QColorDialog> _picker;
  QColor _start;
};
