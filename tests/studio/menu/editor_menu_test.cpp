#include "studio/editor_menu.h"

#include "studio/editor_ui_builder.h"
#include "studio/studio_fixture.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

QAction* action_with_id(QMenu* popup, int id) {
  for (QAction* a : popup->actions()) {
    if (EditorMenu::item_id(a) == id) return a;
  }
  return nullptr;
}

}  // namespace

using StudioMenu = StudioTest;

TEST_F(StudioMenu, StudioWindowItemOpensTheAccountWindowWhichFeedsTheAccountButton) {
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio && studio->is_built());
  auto* ui = qobject_cast<StudioUI*>(studio->studio_ui.data());
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->objectName(), "StudioUI");
  ASSERT_NE(ui->api, nullptr);
  EXPECT_EQ(ui->api->objectName(), "StudioApi");
  EXPECT_FALSE(ui->window);  // built on first need
  auto* menu = static_cast<EditorMenu*>(studio->menu_manager.object());
  // The account button had its first update from the Studio window at start-up.
  EXPECT_EQ(menu->_account_btn->text(), QString::fromUtf8("Sign in ▾"));
  EXPECT_TRUE(window->styleSheet().contains("QToolTip"));  // the start-up's tooltip look
  studio->_on_studio_account_changed(true, "bob");
  action_with_id(menu->_account_studio_menu, 0)->trigger();
  ASSERT_TRUE(zvtest::pump_until([&] { return ui->window && ui->window->isVisible(); }, 10));
  EXPECT_EQ(ui->window->windowTitle(), "Zolvar Studio");
  // The window's account line went out to the shell: nobody is signed in.
  EXPECT_EQ(menu->_account_btn->text(), QString::fromUtf8("Sign in ▾"));
  EXPECT_FALSE(menu->_account_popup->actions().first()->isEnabled());
  // A server copy's outcome is a toast.
  Q_EMIT ui->server_save_finished("Project saved to the server.", true);
  ASSERT_NE(studio->toast(), nullptr);
  EXPECT_EQ(studio->toast()->text(), "Project saved to the server.");
}
