#pragma once

#include <QObject>
#include <QPointer>

namespace engine {
class SceneTree;
}

// Scales every window of the application the first time it is shown, one
// frame later, at the interface scale of that moment. Popup menus are left to
// the menus' own scaling and tooltips are not windows of the editor.
class NewWindowScaler : public QObject {
  Q_OBJECT
public:
  NewWindowScaler(engine::SceneTree* tree, QObject* parent);
  ~NewWindowScaler() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<engine::SceneTree> _tree;
};
