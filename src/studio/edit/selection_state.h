#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// What is selected in the Studio: the primary id, the ids of the last
// multi-selecting call (in the caller's order; empty after a single pick)
// and whether a click takes the whole model. It draws nothing: the hub
// outlines it and the explorer mirrors it.
class SelectionState : public QObject {
  Q_OBJECT
public:
  QString primary;
  QStringList ids;
  bool whole_model = true;

  // The ids an edit of "the selection" applies to: the multi-selection when
  // it holds more than one id, else the primary id (none when empty).
  QStringList targets() const;
  bool empty() const { return primary.isEmpty() && ids.isEmpty(); }

  // Each tells the listeners once when the selection differs afterwards.
  void set(const QString& primary_id, const QStringList& multi = {});
  void set_primary(const QString& primary_id);
  void clear();

Q_SIGNALS:
  void changed();
};
