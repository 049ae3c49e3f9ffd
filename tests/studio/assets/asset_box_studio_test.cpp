// The asset library inside the Studio: the toolbar button, the site's list,
// and a sound attached to a real block with one undo step (on the root alone).

#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "studio/edit/edits.h"
#include "studio/layout.h"
#include "studio/panels/asset_box.h"
#include "studio/root_rig.h"
#include "studio/studio_fixture.h"
#include "support/http_standin.h"
#include "world/asset_loader.h"
#include "world/decal_node.h"
#include "engine/core/paths.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using AssetBoxInStudio = StudioTest;
// What needs neither the ribbon nor the start-up's site runs on the root alone.
using AssetBoxOnRoot = RootRig;
// The root with its menu bar and ribbon.
class AssetBoxWithRibbon : public RootRig {
protected:
  // The flag goes first so that it is already set when the rig's own SetUp runs.
  void SetUp() override {
    with_menus = true;
    RootRig::SetUp();
  }
};

namespace {
// An unreadable file gives an empty array, so a search in it fails instead of passing by accident.
QByteArray read_studio_cfg() {
  QFile f(engine::Paths::user_data_file("studio.cfg"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The site's sound list: Rain and Wind.
void serve_two_sounds(zvtest::HttpStandin& site) {
  site.set_handler([](const zvtest::HttpStandin::Request& r) {
    zvtest::HttpStandin::Reply reply;
    // Only the start of the path is compared, so the limit and any search words make no
    // difference. Every other request gets an empty list, which is why the models tab reports that
    // nothing was found.
    reply.body = r.path.startsWith("/api/assets?kind=sound")
                     ? R"([{"assetId":1,"url":"/s/rain.ogg","name":"Rain","ref":"astid:1"},
                          {"assetId":2,"url":"/s/wind.ogg","name":"Wind","ref":"astid:2"}])"
                     : "[]";
    return reply;
  });
}

}  // namespace

TEST_F(AssetBoxWithRibbon, TheButtonShowsAndHidesIt) {
  zvtest::HttpStandin site;
  serve_two_sounds(site);
  // Set before the panel is first shown, so its opening load already goes to the loopback site.
  AssetBox::set_base_url(QString::fromUtf8(site.base()));
  EditorUIBuilder* b = open();
  ASSERT_TRUE(b && b->layout);

  QAbstractButton* button = nullptr;
  // The button is found by its caption, so renaming it in the ribbon breaks this test. With
  // several matches the last one counts.
  for (QAbstractButton* c : window->findChildren<QAbstractButton*>()) {
    if (c->text() == "AssetBox") button = c;
  }
  ASSERT_NE(button, nullptr);
  button->click();
  auto* box = qobject_cast<AssetBox*>(b->asset_box.data());
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(b->layout->left_panel->isVisible());
  ASSERT_TRUE(zvtest::wait_until([&] { return box->status_text() == "No models found. Upload through the site form."; }));
  // Pressed again it hides, and the next showing loads again.
  b->_open_asset_box();
  EXPECT_FALSE(b->layout->left_panel->isVisible());
  b->_open_asset_box();
  EXPECT_TRUE(b->layout->left_panel->isVisible());
  // Read straight after the call with no wait between, so the text seen is that of the new load
  // and not of its answer.
  EXPECT_EQ(box->status_text(), "Loading models...");
  // The address is static and outlives the panel, so the test takes it back before its site goes
  // out of scope.
  AssetBox::set_base_url(QString());
}

TEST_F(AssetBoxOnRoot, ASecondSoundReusesTheComponent) {
  zvtest::HttpStandin site;
  serve_two_sounds(site);
  AssetBox::set_base_url(QString::fromUtf8(site.base()));
  EditorUIBuilder* b = open();
  ASSERT_TRUE(b && b->layout);
  GameMain* gm = b->_get_game_main();
  ASSERT_NE(gm, nullptr);
  b->_open_asset_box();
  auto* box = qobject_cast<AssetBox*>(b->asset_box.data());
  ASSERT_NE(box, nullptr);

  // Tabs stand in the order Models, Sounds, Decals, Scripts, so index 1 is the sounds.
  box->tab_buttons()[1]->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return box->status_text() == "2 sound(s). Click one to use it."; }));
  // One frame lets deferred work on the rows finish before they are counted.
  zvtest::pump_frames(1);
  ASSERT_EQ(box->rows().size(), 2);

  engine::MeshNode* block = gm->add_block("Cube", engine::vec3(0, 3, 0));
  const QString id = block->get_meta("id").toString();
  b->_ensure_connector()->select_block(id, false);
  // Cleared after the block is made and selected, so the step count at the end covers the two
  // clicks alone.
  UndoHistory::clear();
  QList<EditChange> heard;
  // Connected only now for the same reason: adding the block must not show up among the changes
  // heard.
  QObject::connect(b->edits.get(), &Edits::changed, box, [&heard](const EditChange& c) { heard << c; });
  box->rows()[0]->click();
  EXPECT_EQ(box->status_text(), "Applied \"Rain\" to the selected object.");
  box->rows()[1]->click();
  QStringList sounds, sound_ids;
  // Only sounds under this block are collected. One entry holding the second reference proves that
  // the second click rewrote the component and did not put another beside it.
  for (const QVariant& v : gm->get_entities()) {
    const QVariantMap e = v.toMap();
    if (e.value("Type") != "Sound" || e.value("ParentId") != id) continue;
    sounds << e.value("AssetId").toString();
    sound_ids << e.value("Id").toString();
  }
  EXPECT_EQ(sounds, QStringList{"astid:2"});
  // Each click is one door step told with the component's id: added, then changed.
  ASSERT_EQ(sound_ids.size(), 1);
  ASSERT_EQ(heard.size(), 2);
  EXPECT_EQ(heard[0].label, "attach sound Rain");
  EXPECT_EQ(heard[0].added, sound_ids);
  EXPECT_EQ(heard[1].label, "attach sound Wind");
  EXPECT_TRUE(heard[1].added.isEmpty());
  EXPECT_EQ(heard[1].changed, sound_ids);
  // A change has to name the ids it touched. One that reported all entities would still match the
  // labels, so it is ruled out separately.
  for (const EditChange& c : heard) EXPECT_FALSE(c.all_of(EditChange::Entities)) << c.label.toStdString();
  EXPECT_EQ(UndoHistory::step_count(), 2);
  b->undo_last();
  zvtest::pump_frames(1);
  sounds.clear();
  // Undoing one step takes back Wind only, so the component remains and holds Rain again. The game
  // main is asked for afresh, so the check does not lean on the pointer taken before the undo.
  for (const QVariant& v : b->_get_game_main()->get_entities()) {
    const QVariantMap e = v.toMap();
    if (e.value("Type") == "Sound") sounds << e.value("AssetId").toString();
  }
  EXPECT_EQ(sounds, QStringList{"astid:1"});
  AssetBox::set_base_url(QString());
}

TEST_F(AssetBoxOnRoot, AModelFromTheSiteIsInsertedAsOneUndoStepAndSelected) {
  EditorUIBuilder* b = open();
  ASSERT_TRUE(b && b->_get_game_main());
  GameMain* gm = b->_get_game_main();
  // A two-block model written as a model file, served by the site.
  const QString source = gm->add_entity("Model", "Car").value("Id").toString();
  // The two cubes are parented under the model, so the exported file holds one Model entity and
  // two blocks.
  for (float x : {0.0f, 2.0f}) {
    engine::MeshNode* part = gm->add_block("Cube", engine::vec3(x, 1, 0));
    ASSERT_TRUE(gm->set_parent(part->get_meta("id").toString(), source, "block"));
  }
  const QString file = zvtest::temp_home() + "/car.zvmodel";
  ASSERT_TRUE(gm->export_entity_model(source, file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  zvtest::HttpStandin site;
  // The list gives the address without a leading slash, yet the request has to arrive as
  // /files/car. With no extension in that address, the cached copy is named from the number and
  // the default ending: 31.zvmodel.
  site.set_handler([&](const zvtest::HttpStandin::Request& r) {
    zvtest::HttpStandin::Reply reply;
    if (r.path == "/files/car") reply.body = bytes;
    else reply.body = R"([{"assetId":31,"url":"files/car","name":"Car","ref":"astid:31"}])";
    return reply;
  });
  AssetBox::set_base_url(QString::fromUtf8(site.base()));
  b->_open_asset_box();
  auto* box = qobject_cast<AssetBox*>(b->asset_box.data());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(zvtest::wait_until([&] { return box->status_text() == "1 model(s). Click one to use it."; }));
  zvtest::pump_frames(1);
  // The source model and its two blocks stay in the world and are part of these counts, so the
  // increases of two blocks and one entity below come from the insertion alone.
  const int blocks_before = gm->block_count();
  const int entities_before = gm->get_entities().size();
  UndoHistory::clear();
  box->rows()[0]->click();
  // The import goes on over several frames, so each check pumps one; waiting for the download
  // alone would never reach the final text.
  ASSERT_TRUE(zvtest::wait_until([&] {
    zvtest::pump_frames(1);
    return box->status_text() == "Inserted \"Car\".";
  }, 10000));
  EXPECT_TRUE(QFile::exists(QDir(AssetBox::cache_dir()).filePath("31.zvmodel")));
  EXPECT_EQ(gm->block_count(), blocks_before + 2);
  EXPECT_EQ(gm->get_entities().size(), entities_before + 1);
  EXPECT_EQ(UndoHistory::step_count(), 1);
  // A pending step here would mean that the import opened its undo step and did not close it.
  EXPECT_FALSE(UndoHistory::has_pending());
  // The new model ends up selected once the explorer has been rebuilt.
  const QString inserted = gm->get_entities().last().toMap().value("Id").toString();
  ASSERT_TRUE(zvtest::pump_until([&] { return b->_ensure_connector()->get_selected_id() != QString(); }, 120));
  // The selected id may be that of a part, so it is compared through its root entity.
  EXPECT_EQ(gm->get_root_entity_id(b->_ensure_connector()->get_selected_id()), inserted);
  b->undo_last();
  zvtest::pump_frames(2);
  // A single undo has to remove both inserted blocks, since the whole import is one step.
  EXPECT_EQ(b->_get_game_main()->block_count(), blocks_before);
  AssetBox::set_base_url(QString());
}


TEST_F(AssetBoxInStudio, TheStudiosSiteServesTheListAndTheDecalItsImage) {
  QByteArray png;
  {
    // The sides differ on purpose: with a square picture, a swapped width and height would pass
    // the size check at the end.
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&out, "PNG"));
  }
  QStringList asked;
  zvtest::HttpStandin site;
  site.set_handler([&](const zvtest::HttpStandin::Request& r) {
    // Every path is kept, both for the checks below and for the failure message if the picture
    // does not arrive.
    asked << r.path;
    zvtest::HttpStandin::Reply reply;
    // The replies form a chain: the list gives the reference astid:7, the loader asks
    // /api/assets/7 for that number's address, and the address leads to the PNG bytes.
    if (r.path.startsWith("/api/assets?kind=image")) reply.body = R"([{"assetId":7,"url":"/uploads/7.png","name":"Sign","ref":"astid:7"}])";
    else if (r.path == "/api/assets/7") reply.body = R"({"url":"/uploads/7.png","kind":"image"})";
    else if (r.path == "/uploads/7.png") reply.body = png;
    else reply.body = "[]";
    return reply;
  });
  // A picture left in the loader's cache by an earlier run could show without any request, and the
  // checks on the asked paths would then fail.
  QDir(AssetLoader::cache_dir_path()).removeRecursively();
  const QString address = QString::fromUtf8(site.base());
  EditorUIBuilder* b = open(true, {"--site=" + address});
  ASSERT_TRUE(b && b->_get_game_main());
  GameMain* gm = b->_get_game_main();
  // The panel and the asset loader each hold an address of their own, so one argument has to reach
  // both.
  EXPECT_EQ(AssetBox::base_url(), address);
  EXPECT_EQ(AssetLoader::base_url(), address);

  b->_open_asset_box();
  auto* box = qobject_cast<AssetBox*>(b->asset_box.data());
  ASSERT_NE(box, nullptr);
  QStringList opened;
  // Replaces the system's opener so that the click is recorded and no browser starts. It refers to
  // a local list and is taken out again right after the click.
  engine::Os::set_url_opener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  box->button("AssetUpload")->click();
  engine::Os::set_url_opener({});
  EXPECT_EQ(opened, QStringList{address + "/velmora.html#upload"});
  box->tab_buttons()[2]->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return box->status_text() == "1 decal(s). Click one to use it."; }));
  zvtest::pump_frames(1);
  engine::MeshNode* block = gm->add_block("Cube", engine::vec3(0, 3, 0));
  b->_ensure_connector()->select_block(block->get_meta("id").toString(), false);
  box->rows()[0]->click();
  EXPECT_EQ(box->status_text(), "Applied \"Sign\" to the selected object.");
  // The face shows the picture, fetched from the same site.
  DecalNode* decal = nullptr;
  // The decal's node is looked up anew in each round, because it may not exist yet in the first
  // frames after the click. The wait ends only when the picture itself is loaded.
  ASSERT_TRUE(zvtest::wait_until([&] {
    zvtest::pump_frames(1);
    for (const QVariant& v : gm->get_entities()) {
      if (v.toMap().value("Type") == "Decal") decal = gm->component_nodes().decal_node(v.toMap().value("Id").toString());
    }
    return decal && decal->is_image_loaded();
  }, 10000)) << asked.join(' ').toStdString();
  EXPECT_EQ(decal->image_size(), QSize(8, 4));
  EXPECT_TRUE(asked.contains("/api/assets/7"));
  EXPECT_TRUE(asked.contains("/uploads/7.png"));
  // Both addresses are static, so both are given back here.
  AssetLoader::set_base_url(QString());
  AssetBox::set_site(QString());
  // The argument was kept as the Studio's setting; the next Studio starts without it.
  EXPECT_TRUE(read_studio_cfg().contains(address.toUtf8()));
  QFile::remove(engine::Paths::user_data_file("studio.cfg"));
}
