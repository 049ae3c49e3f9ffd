/*
 * Checks the recent projects list: how entries are added, ordered, capped, stored and opened from
 * the menu. The tests call the Studio's own handlers and compare up to three views of one list:
 * the menu's list in memory, the config file, and the built menu items. The list is read when a
 * Studio starts, so a test that needs stored entries writes the file before opening one. The
 * config file outlives a Studio, so both fixtures delete it before set-up and after teardown.
 */
#include "studio/editor_menu.h"

#include "editor_model/project_manager.h"
#include "engine/core/config_file.h"
#include "engine/core/file_util.h"
#include "studio/editor_ui_builder.h"
#include "studio/root_rig.h"
#include "studio/studio_fixture.h"
#include "support/console_capture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class RecentProjects : public RootRig {
protected:
  void SetUp() override {
    QFile::remove(EditorMenu::recent_cfg_path());
    // Set ahead of the base set-up, so it is in force for whatever the rig builds.
    with_menus = true;
    RootRig::SetUp();
  }
  void TearDown() override {
    // The Studio goes first, so nothing it still writes while closing can outlive the delete.
    RootRig::TearDown();
    QFile::remove(EditorMenu::recent_cfg_path());
  }
  // The marker keeps a file that failed to load apart from one that loaded with no entries, which
  // gives an empty list.
  static QStringList stored() {
    engine::ConfigFile cfg;
    if (cfg.load(EditorMenu::recent_cfg_path()) != engine::ConfigFile::LoadResult::Ok) return {"<unreadable>"};
    return cfg.get_value("recent", "projects").toStringList();
  }
  static QStringList items(EditorMenu* menu) {
    // Items are made by the rebuild, so without it the menu could lag behind the list.
    menu->rebuild_recent_menu();
    QStringList out;
    // One string per item, such as "0:w5.zvproj". Text and mark go into one arg() call, so a "%3"
    // inside a file name would stay as it is.
    for (QAction* a : menu->_recent_menu->actions())
      out << QStringLiteral("%1:%2%3").arg(EditorMenu::item_id(a)).arg(a->text(), a->isEnabled() ? "" : " (off)");
    return out;
  }
};

}  // namespace

TEST_F(RecentProjects, KeepsEightMostRecentFirstWithoutDuplicates) {
  EditorUIBuilder* studio = open(false);
  auto* menu = dynamic_cast<EditorMenu*>(studio->menu_manager.get());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(items(menu), QStringList{"-1:(no recent projects) (off)"});

  // An empty path, as a world without a file has, adds no entry.
  studio->_add_recent_project("");
  EXPECT_TRUE(menu->_recent_projects.isEmpty());
  // Nine paths for eight places: 9 down to 2 stay, and /p/1 falls off the end.
  for (int i = 1; i <= 9; ++i) studio->_add_recent_project(QStringLiteral("/p/%1/w%1.zvproj").arg(i));
  ASSERT_EQ(menu->_recent_projects.size(), 8);
  EXPECT_EQ(menu->_recent_projects.first(), "/p/9/w9.zvproj");
  EXPECT_FALSE(menu->_recent_projects.contains("/p/1/w1.zvproj"));

  // Re-adding moves to the front; exact strings, so another spelling is another entry.
  studio->_add_recent_project("/p/5/w5.zvproj");
  // The order is now P5, p5, 9, 8, 7, 6, 4, 3: the new spelling took a place of its own and pushed
  // /p/2 out.
  studio->_add_recent_project("/P/5/w5.zvproj");
  EXPECT_EQ(menu->_recent_projects.mid(0, 3), QStringList({"/P/5/w5.zvproj", "/p/5/w5.zvproj", "/p/9/w9.zvproj"}));
  EXPECT_EQ(menu->_recent_projects.count("/p/5/w5.zvproj"), 1);
  // No save is called here: adding an entry has already written the file.
  EXPECT_EQ(stored(), menu->_recent_projects);

  // Same file name in two folders: two items with one label, ids by position.
  const QStringList shown = items(menu);
  // The position is what tells the two equal labels apart when one is chosen.
  EXPECT_EQ(shown.mid(0, 3), QStringList({"0:w5.zvproj", "1:w5.zvproj", "2:w9.zvproj"}));
  EXPECT_EQ(shown.size(), 8);
}

TEST_F(RecentProjects, StoredListIsReadAndBadEntriesAreDropped) {
  struct Case {
    QString file_text;
    QStringList expected;
  };
  // In the second row the number, the map and the null are dropped and the two strings keep their
  // order. In the third a bare string is not taken as a list of one. A file without the section
  // gives an empty list.
  const Case cases[] = {
      {"[recent]\nprojects=[\"/a/one.zvproj\",\"/b/two & three.json\"]\n", {"/a/one.zvproj", "/b/two & three.json"}},
      {"[recent]\nprojects=[\"/a/one.zvproj\",3,{\"x\":1},null,\"/c/c.zvproj\"]\n", {"/a/one.zvproj", "/c/c.zvproj"}},
      {"[recent]\nprojects=\"/a/one.zvproj\"\n", {}},
      {"[other]\nkey=1\n", {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine::write_file_atomic(EditorMenu::recent_cfg_path(), c.file_text.toUtf8()));
    EditorUIBuilder* studio = open(false);
    auto* menu = dynamic_cast<EditorMenu*>(studio->menu_manager.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->_recent_projects, c.expected) << c.file_text.toStdString();
    // The next row needs a new Studio, since the list is read at the start.
    close();
  }
  // An "&" in a file name is shown as it stands.
  ASSERT_TRUE(engine::write_file_atomic(EditorMenu::recent_cfg_path(),
                                        "[recent]\nprojects=[\"/b/two & three.json\"]\n"));
  EditorUIBuilder* studio = open(false);
  auto* menu = dynamic_cast<EditorMenu*>(studio->menu_manager.get());
  menu->rebuild_recent_menu();
  QAction* item = menu->_recent_menu->actions().first();
  // Qt takes a single "&" in an action's text as a shortcut mark, so it is doubled there;
  // iconText() gives the text with the marks resolved.
  EXPECT_EQ(item->text(), "two && three.json");
  EXPECT_EQ(item->iconText(), "two & three.json");
}

TEST_F(RecentProjects, ChoosingAnEntryOpensItAndMovesItToTheFrontEvenWhenItFails) {
  const QString good = zvtest::temp_home() + "/recent_good.zvproj";
  ASSERT_TRUE(engine::write_file_atomic(good, "{\"blocks\": [{\"Id\": \"1\", \"Type\": \"Cube\"}]}"));
  const QString gone = zvtest::temp_home() + "/recent_gone.zvproj";
  QFile::remove(gone);
  EditorUIBuilder* studio = open(true);
  auto* menu = dynamic_cast<EditorMenu*>(studio->menu_manager.get());
  ASSERT_NE(menu, nullptr);
  // Set in memory only: the file gets its list from the handler calls below.
  menu->_recent_projects = {gone, good};

  zvtest::ConsoleCapture console;
  // Valid ids are 0 and 1 here. 2 lies past the end, and -1 is the id of the placeholder item.
  studio->_on_recent_project_pressed(2);
  studio->_on_recent_project_pressed(-1);
  EXPECT_TRUE(console.lines.filter("Opening recent project").isEmpty());

  studio->_on_recent_project_pressed(1);
  EXPECT_TRUE(console.has("🕒 Opening recent project: " + good));
  EXPECT_EQ(studio->project_manager->get_project_path(), good);
  EXPECT_EQ(menu->_recent_projects, QStringList({good, gone}));

  // The same id now means the other file, since the first choice reordered the list to good, gone.
  studio->_on_recent_project_pressed(1);
  EXPECT_TRUE(console.has("Project file not found: " + gone));
  EXPECT_EQ(studio->project_manager->get_project_path(), good);  // the open project stays
  EXPECT_EQ(menu->_recent_projects, QStringList({gone, good}));
  EXPECT_EQ(stored(), QStringList({gone, good}));
}

// The start-up reads the stored list: the next Studio offers it.
class RecentProjectsAtStart : public StudioTest {
protected:
  void SetUp() override {
    QFile::remove(EditorMenu::recent_cfg_path());
    StudioTest::SetUp();
  }
  void TearDown() override {
    StudioTest::TearDown();
    QFile::remove(EditorMenu::recent_cfg_path());
  }
};

TEST_F(RecentProjectsAtStart, TheStoredListIsOfferedAtTheNextStart) {
  ASSERT_TRUE(engine::write_file_atomic(EditorMenu::recent_cfg_path(),
                                        "[recent]\nprojects=[\"/a/one.zvproj\",\"/b/two & three.json\"]\n"));
  EditorUIBuilder* studio = open(false);
  auto* menu = dynamic_cast<EditorMenu*>(studio->menu_manager.get());
  ASSERT_NE(menu, nullptr);
  // Nothing in this test adds an entry, so these two came from the file.
  EXPECT_EQ(menu->_recent_projects, QStringList({"/a/one.zvproj", "/b/two & three.json"}));
}
