/*
 * Checks how layers place, stack, hide and own the controls put over a host widget, and how a
 * backdrop stops input. Controls become direct children of the host, so the tests can ask the
 * host's childAt which one lies on top at a point. Events are sent directly to a widget and travel
 * up its parents if nobody accepts them, and the counting host shows which ones got through. In
 * each test the host is declared before its layers and therefore outlives them.
 */
#include "engine/ui/backdrop.h"
#include "engine/ui/layer.h"
#include "support/test_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using engine::ui::Anchors;
using engine::ui::Backdrop;
using engine::ui::Layer;

// A host that counts the pointer and key events that reach it.
class Host : public QWidget {
public:
  int presses = 0;
  int keys = 0;

protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// sendEvent delivers at once, without the event loop, so the counters can be read right after the
// call.
void press(QWidget* w, QPointF at = QPointF(3, 3)) {
  QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(Anchors, RectsOnTheHost) {
  const QSize host(800, 600);
  struct Case {
    Anchors a;
    QRect expected;
  };
  // Offsets count inwards from the named edges: top_right gives x = 800 - 10 - 100 = 690, and
  // bottom_left gives y = 600 - 8 - 40 = 552. A centred rect is shifted instead: (800 - 200) / 2 +
  // 10 = 310.
  const std::vector<Case> cases = {
      {Anchors::full_rect(), QRect(0, 0, 800, 600)},
      {Anchors::full_rect(10), QRect(10, 10, 780, 580)},
      {Anchors::top_left(5, 6, 100, 50), QRect(5, 6, 100, 50)},
      {Anchors::top_right(10, 20, 100, 50), QRect(690, 20, 100, 50)},
      {Anchors::bottom_left(4, 8, 30, 40), QRect(4, 552, 30, 40)},
      {Anchors::bottom_right(0, 0, 30, 40), QRect(770, 560, 30, 40)},
      {Anchors::center(200, 100), QRect(300, 250, 200, 100)},
      {Anchors::center(200, 100, 10, -20), QRect(310, 230, 200, 100)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.rect_in(host), c.expected);
  EXPECT_EQ(Anchors::top_left(0, 0, 10, 10).rect_in(host, QSize(50, 20)), QRect(0, 0, 50, 20)) << "minimum wins";
}

TEST(Layer, HigherNumbersStackOnTop) {
  Host host;
  host.resize(400, 300);
  // Created in the opposite order of their numbers.
  Layer top(&host, 1000);
  Layer low(&host, 100);
  Layer mid(&host, 200);
  auto* a = new QWidget();
  auto* b = new QWidget();
  auto* c = new QWidget();
  top.add(a, Anchors::center(100, 100));
  low.add(b, Anchors::center(100, 100));
  mid.add(c, Anchors::center(100, 100));
  // The point (200, 150) is the middle of the host and is covered by all three controls, so the
  // answer depends on stacking alone.
  EXPECT_EQ(host.childAt(200, 150), a);
  // The numbers are now 50, 100 and 200, which puts mid on top. The list below runs from the
  // lowest to the highest.
  top.set_layer(50);
  EXPECT_EQ(host.childAt(200, 150), c);
  const QList<Layer*> order = Layer::layers_of(&host);
  ASSERT_EQ(order.size(), 3);
  EXPECT_EQ(order[0], &top);
  EXPECT_EQ(order[2], &mid);
}

TEST(Layer, RaisingAndShowingKeepTheNumbersOrder) {
  Host host;
  host.resize(400, 300);
  Layer first(&host, 100);
  Layer second(&host, 100);
  Layer above(&host, 200);
  auto* a = new QWidget();
  auto* b = new QWidget();
  auto* c = new QWidget();
  first.add(a, Anchors::center(100, 100));
  second.add(b, Anchors::center(100, 100));
  above.add(c, Anchors::full_rect());
  c->hide();  // to look under it
  EXPECT_EQ(host.childAt(200, 150), b) << "equal numbers stack in creation order";
  // Raising moves a layer to the front of those with its own number only.
  first.raise();
  EXPECT_EQ(host.childAt(200, 150), a);
  EXPECT_EQ(Layer::layers_of(&host).last(), &above) << "a raise stays below higher numbers";
  c->show();
  EXPECT_EQ(host.childAt(200, 150), c);
  // Showing controls again may not bring them to the front, so the layer is hidden and shown
  // before the last raise.
  first.set_visible(false);
  first.set_visible(true);
  first.raise();
  EXPECT_EQ(host.childAt(200, 150), c) << "showing or raising a layer put it above a higher one";
}

TEST(Layer, PointerPassesBesideTheControls) {
  Host host;
  host.resize(400, 300);
  Layer hud(&host, 100);
  auto* button = new QPushButton("Menu");
  hud.add(button, Anchors::top_right(10, 10, 80, 30));
  EXPECT_EQ(button->parentWidget(), &host);
  // The offset is taken from the right edge: 400 - 10 - 80 = 310. After the resize to 600 the same
  // sum gives 510.
  EXPECT_EQ(button->geometry(), QRect(310, 10, 80, 30));
  EXPECT_EQ(host.childAt(200, 150), nullptr) << "nothing of the layer covers the rest of the host";
  EXPECT_EQ(host.childAt(320, 20), button);

  // Qt holds back resize events for a widget that is not visible, so the host is shown before its
  // size changes.
  host.show();
  host.resize(600, 300);
  EXPECT_EQ(button->geometry(), QRect(510, 10, 80, 30)) << "anchors follow the host";
}

TEST(Layer, LaterHostChildrenStayBelow) {
  Host host;
  host.resize(400, 300);
  Layer hud(&host, 100);
  auto* over = new QWidget();
  hud.add(over, Anchors::full_rect());
  // Qt puts a new child above its siblings, so the layer has to bring its controls back on top.
  auto* late = new QWidget(&host);
  late->setGeometry(0, 0, 400, 300);
  late->show();
  // Lets pending events run before the order is checked.
  QApplication::processEvents();
  EXPECT_EQ(host.childAt(10, 10), over);
}

TEST(Layer, VisibilityAndOwnership) {
  Host host;
  host.resize(400, 300);
  auto layer = std::make_unique<Layer>(&host, 100);
  auto* shown = new QWidget();
  auto* kept_hidden = new QWidget();
  // Hidden before it is added, so the layer has to tell this state apart from its own hiding.
  kept_hidden->hide();
  layer->add(shown, Anchors::top_left(0, 0, 10, 10));
  layer->add(kept_hidden, Anchors::top_left(20, 0, 10, 10));
  EXPECT_FALSE(shown->isHidden());
  EXPECT_TRUE(kept_hidden->isHidden());
  layer->set_visible(false);
  EXPECT_TRUE(shown->isHidden());
  layer->set_visible(true);
  EXPECT_FALSE(shown->isHidden());
  EXPECT_TRUE(kept_hidden->isHidden()) << "a control hidden by its owner stays hidden";

  auto* removed = new QWidget();
  layer->add(removed, Anchors::full_rect());
  // Deleted behind the layer's back: the layer must forget it, which leaves kept_hidden and
  // removed.
  delete shown;
  EXPECT_EQ(layer->controls().size(), 2);
  layer->remove(removed);
  QPointer<QWidget> watch(kept_hidden);
  layer.reset();
  EXPECT_TRUE(watch.isNull()) << "the layer deletes its controls";
  // It stays a child of the host, so the host deletes it at the end of the test.
  EXPECT_EQ(removed->parentWidget(), &host) << "a removed control belongs to the caller";
  EXPECT_TRUE(Layer::layers_of(&host).isEmpty());
}

TEST(Backdrop, SwallowsInputThatWouldReachTheHost) {
  Host host;
  host.resize(400, 300);
  // A plain child lets a press through to the host.
  auto* plain = new QWidget(&host);
  plain->setGeometry(0, 0, 50, 50);
  // QWidget ignores a press by default, so Qt passes it on to the parent. This shows that the
  // counter works before the backdrop is expected to keep it still.
  press(plain);
  EXPECT_EQ(host.presses, 1);

  Layer dim(&host, 1000);
  auto* backdrop = new Backdrop();
  dim.add(backdrop, Anchors::full_rect());
  EXPECT_EQ(host.childAt(10, 10), backdrop);
  EXPECT_EQ(host.childAt(390, 290), backdrop);
  press(backdrop);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(backdrop, &key);
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(backdrop, &wheel);
  // Still the one press from the plain child.
  EXPECT_EQ(host.presses, 1);
  EXPECT_EQ(host.keys, 0);
  // One each for the press, the key and the wheel.
  EXPECT_EQ(backdrop->swallowed(), 3);

  QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  // Without the window background flag only the backdrop's own painting lands on the transparent
  // image, so the alpha read below is its dimming, about half of 255.
  backdrop->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(qAlpha(img.pixel(5, 5)), 128);
}

}  // namespace
