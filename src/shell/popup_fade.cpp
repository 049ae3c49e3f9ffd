/*
 * Animates popups, menus and buttons through graphics effects on the widgets. Each animation runs
 * under a fixed object name on its target, by which interrupt finds and ends the earlier one of
 * that kind before a new one starts. Fades work on a panel's visible direct children, hover on the
 * button itself. A widget that already has a different kind of effect keeps it and is not
 * animated.
 */
#include "shell/popup_fade.h"

#include "engine/ui/modulate_effect.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>

namespace {

constexpr const char* HOVER_FLAG = "hover_anim_installed";

// Adding 0.5 rounds to the nearest millisecond instead of cutting off: 0.1256 s gives 126, not
// 125.
int ms(double seconds) { return int(seconds * 1000.0 + 0.5); }

// Stops the running animation of this kind on the target, if any.
void interrupt(QObject* target, const QString& name) {
  if (auto* old = target->findChild<QAbstractAnimation*>(name, Qt::FindDirectChildrenOnly)) {
    // deleteLater leaves the old animation a child for a while; without its name the next search
    // can't find it in place of the new one.
    old->setObjectName(QString());
    old->stop();
    old->deleteLater();
  }
}

// Returns an animation without a parent, which the caller's group takes over. The effect stays on
// the child afterwards and is reused by the next fade.
QPropertyAnimation* child_fade(QWidget* child, int duration) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect());
  if (!effect) {
    // Another effect is the child's own look; leave it alone.
    if (child->graphicsEffect()) return nullptr;
    effect = new QGraphicsOpacityEffect(child);
    child->setGraphicsEffect(effect);
  }
  // Hides the child right away, so it can't be painted at full opacity before the animation
  // starts.
  effect->setOpacity(0.0);
  auto* a = new QPropertyAnimation(effect, "opacity");
  a->setStartValue(0.0);
  a->setEndValue(1.0);
  a->setDuration(duration);
  a->setEasingCurve(QEasingCurve::OutSine);
  return a;
}

class HoverFilter : public QObject {
public:
  // Parented to the button, so the filter goes with it and the plain pointer does not outlive its
  // target.
  explicit HoverFilter(QWidget* button) : QObject(button), _button(button) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _button) {
      if (event->type() == QEvent::Enter) PopupFade::animate_button_hover(_button, true);
      if (event->type() == QEvent::Leave) PopupFade::animate_button_hover(_button, false);
    }
    // The event is only observed; the button still handles it.
    return false;
  }

private:
  QWidget* _button;
};

}  // namespace

void PopupFade::fade_children(QWidget* panel, double seconds, const char* tween) {
  if (!panel) return;
  const QString name = QString::fromLatin1(tween);
  interrupt(panel, name);
  auto* group = new QParallelAnimationGroup(panel);
  // The list also holds the group just made and any layout; the cast leaves those out. New effects
  // belong to the child, so the list does not change during the loop.
  for (QObject* o : panel->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isWindow() || child->isHidden()) continue;
    if (auto* a = child_fade(child, ms(seconds))) group->addAnimation(a);
  }
  // An empty group has nothing to play, so it is removed here instead of being started.
  if (group->animationCount() == 0) {
    delete group;
    return;
  }
  group->setObjectName(name);
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PopupFade::fade_contents(QWidget* panel) { fade_children(panel, DURATION, "_zv_fade_contents"); }

void PopupFade::fade_tooltip(QWidget* panel) { fade_children(panel, TOOLTIP_DURATION, "_zv_fade_tooltip"); }

// Slides the menu down to its present position while its children fade in; one group holds both,
// so a single interrupt ends them together.
void PopupFade::popup_menu_fade(QWidget* menu) {
  if (!menu) return;
  const QString name = QStringLiteral("_zv_menu_fade");
  interrupt(menu, name);
  auto* group = new QParallelAnimationGroup(menu);
  const QPoint end = menu->pos();
  auto* slide = new QPropertyAnimation(menu, "pos");
  slide->setStartValue(end - QPoint(0, MENU_SLIDE));
  slide->setEndValue(end);
  slide->setDuration(ms(MENU_DURATION));
  slide->setEasingCurve(QEasingCurve::OutCubic);
  group->addAnimation(slide);
  menu->move(end - QPoint(0, MENU_SLIDE));
  for (QObject* o : menu->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isWindow() || child->isHidden()) continue;
    if (auto* a = child_fade(child, ms(MENU_DURATION))) group->addAnimation(a);
  }
  group->setObjectName(name);
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PopupFade::animate_button_hover(QWidget* button, bool focused) {
  if (!button) return;
  auto* effect = qobject_cast<engine::ui::ModulateEffect*>(button->graphicsEffect());
  if (!effect) {
    if (button->graphicsEffect()) return;
    effect = new engine::ui::ModulateEffect(button);
    button->setGraphicsEffect(effect);
  }
  const QString name = QStringLiteral("_zv_hover");
  interrupt(effect, name);
  // Without a start value the animation begins at the current multiplier, so leaving halfway
  // through the brightening turns back from there without a jump.
  auto* a = new QPropertyAnimation(effect, "multiplier", effect);
  a->setObjectName(name);
  a->setEndValue(focused ? HOVER_BRIGHTEN : 1.0);
  a->setDuration(ms(HOVER_DURATION));
  a->setEasingCurve(QEasingCurve::OutSine);
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

void PopupFade::install_button_hover_anim(QWidget* button) {
  // The flag on the button makes repeated calls harmless: a second filter would start a second
  // animation for the same event.
  if (!button || button->property(HOVER_FLAG).toBool()) return;
  button->setProperty(HOVER_FLAG, true);
  button->installEventFilter(new HoverFilter(button));
}

double PopupFade::hover_multiplier(const QWidget* button) {
  if (!button) return 1.0;
  auto* effect = qobject_cast<engine::ui::ModulateEffect*>(button->graphicsEffect());
  return effect ? effect->multiplier() : 1.0;
}
