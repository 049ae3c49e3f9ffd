/*
 * Sends real mouse events at the middle of the 3D view and checks which block the Studio selects.
 * The two presses that must be refused come first, while the selection is still empty, because an
 * id left by an earlier success would hide the result. The last press hits the same point and
 * selects the block, which shows that the first two did not simply miss.
 */
#include "editor_model/project_manager.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "studio/editor_ui_builder.h"
#include "studio/studio_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The Studio with block "a" on the start camera's centre ray, and left
// presses sent where a person would click: the middle of the 3D view.
class ViewportRouting : public StudioTest {
protected:
  EditorUIBuilder* open_with_block() {
    const QString path = zvtest::temp_home() + QStringLiteral("/routing.zvproj");
    const QVariantMap a{{"Id", "a"}, {"Name", "a"}, {"Type", "Cube"}, {"X", 0.0}, {"Y", 2.04}, {"Z", -1.55},
                        {"Anchored", true}, {"CanCollide", true}};
    EXPECT_TRUE(engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", QVariantList{a}}})));
    EditorUIBuilder* studio = open(true, {path});
    zvtest::pump_frames(2);
    return studio;
  }
  // Takes one global point and derives the view's and the window's coordinates from it, so the
  // three positions in the event agree. The real cursor is moved too, for code that asks for it
  // instead of reading the event.
  void send(EditorUIBuilder* studio, QEvent::Type type, const QPoint& global) {
    QWidget* view = studio->viewport_container;
    const QPointF local = view->mapFromGlobal(QPointF(global));
    const QPointF in_window = view->window()->mapFromGlobal(QPointF(global));
    QCursor::setPos(global);
    // In Qt, buttons() is the state after the event, so a release of the only held button carries
    // none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, in_window, QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
    engine::InputEvent ev{&e};
    studio->input(ev);
  }
};

TEST_F(ViewportRouting, ALeftPressOnTheViewSelectsWhatLiesUnderIt) {
  EditorUIBuilder* studio = open_with_block();
  ASSERT_TRUE(studio && studio->is_built() && studio->connector_ref && studio->viewport_container);
  ASSERT_NE(studio->viewport_interaction.get(), nullptr);
  QWidget* view = studio->viewport_container;
  const QPoint centre = view->mapToGlobal(view->rect().center());
  // A window may take several event rounds to appear. If the view is still not the widget under
  // the point, the press could not mean anything, so the test skips instead of failing.
  for (int i = 0; i < 20 && QApplication::widgetAt(centre) != view; ++i) QApplication::processEvents();
  if (QApplication::widgetAt(centre) != view) GTEST_SKIP() << "the window system shows no window here";

  // A view-only guest selects nothing.
  studio->team_view_only = true;
  send(studio, QEvent::MouseButtonPress, centre);
  EXPECT_EQ(studio->connector_ref->get_selected_id(), "");
  studio->team_view_only = false;

  // A panel lying over the view keeps the press.
  QWidget cover(window.get());
  // A 40 by 40 square centred on the click point; raising it puts it above the view there.
  cover.setGeometry(QRect(window->mapFromGlobal(centre) - QPoint(20, 20), QSize(40, 40)));
  cover.show();
  cover.raise();
  QApplication::processEvents();
  send(studio, QEvent::MouseButtonPress, centre);
  EXPECT_EQ(studio->connector_ref->get_selected_id(), "");
  cover.hide();
  QApplication::processEvents();

  send(studio, QEvent::MouseButtonPress, centre);
  send(studio, QEvent::MouseButtonRelease, centre);
  EXPECT_EQ(studio->connector_ref->get_selected_id(), "a");
}

}  // namespace
