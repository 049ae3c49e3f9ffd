// The asset library panel: its controls, the list and its failures, viewing
// scripts, inserting models and attaching sounds and decals.

#include "asset_box_fixture.h"

#include "engine/scene/camera3d.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QScrollArea>

TEST(AssetCatalogRules, ExtensionsAddressesAndCacheNames) {
  // The ending is lowercased, a query is cut off, and only the last dot of the last path part
  // counts: a/b.tar.gz gives gz, while the dot in the folder a.b gives nothing.
  const std::vector<std::pair<QString, QString>> ext = {
      {"/files/car.ZVMODEL", "zvmodel"}, {"files/car", ""}, {"https://h/a.b/c", ""}, {"x.png?v=2", "png"},
      {"a/b.tar.gz", "gz"}, {"", ""}};
  for (const auto& [url, e] : ext) EXPECT_EQ(AssetCatalog::extension(url), e) << url.toStdString();

  const QString base = "http://127.0.0.1:9";
  // A search of nothing but blanks counts as no search and adds no q.
  EXPECT_EQ(AssetCatalog::list_url(base, "image", "  ").toString(), "http://127.0.0.1:9/api/assets?kind=image&limit=100");
  // Compared fully encoded, because the default text form of a QUrl turns %20 back into a blank.
  // The ampersand has to become %26, or it would start another query parameter.
  EXPECT_EQ(AssetCatalog::list_url(base, "sound", " rain & thunder ").toString(QUrl::FullyEncoded),
            "http://127.0.0.1:9/api/assets?kind=sound&limit=100&q=rain%20%26%20thunder");
  // A path is joined to the base with exactly one slash, whether or not it brings its own. A full
  // address is kept as it is, even on another port.
  EXPECT_EQ(AssetCatalog::model_url(base, "/files/a").toString(), base + "/files/a");
  EXPECT_EQ(AssetCatalog::model_url(base, "files/car").toString(), base + "/files/car");
  EXPECT_EQ(AssetCatalog::model_url(base, "http://127.0.0.1:7/x").toString(), "http://127.0.0.1:7/x");

  struct Name {
    qint64 id;
    QString url, name;
  };
  // The file name is built from the number and a known ending only, so no part of the address's
  // path reaches the disk: /../../evil.sh with number 7 gives 7.zvmodel. An ending other than json
  // falls back to zvmodel, and a number of zero or less gives no name at all.
  for (const Name& n : {Name{7, "files/car", "7.zvmodel"}, Name{7, "/f/a.JSON", "7.json"}, Name{7, "/f/a.png", "7.zvmodel"},
                        Name{7, "/../../evil.sh", "7.zvmodel"}, Name{0, "/f/a.zvmodel", ""}, Name{-3, "/f/a.json", ""}})
    EXPECT_EQ(AssetCatalog::model_cache_name(n.id, n.url), n.name) << n.url.toStdString();

  // Only a whole number is an asset's number; text fields must be texts.
  EXPECT_EQ(AssetCatalog::record_from(QVariantMap{{"assetId", 12.0}})->asset_id, 12);
  // A number that cannot be used becomes 0 and the record itself survives. Only a value that is no
  // object, like the bare 3 below, gives no record.
  EXPECT_EQ(AssetCatalog::record_from(QVariantMap{{"assetId", 1.5}})->asset_id, 0);
  EXPECT_EQ(AssetCatalog::record_from(QVariantMap{{"assetId", "12"}})->asset_id, 0);
  EXPECT_FALSE(AssetCatalog::record_from(QVariant(3)).has_value());
}

TEST(AssetBoxSetting, OnlyHttpsOrThisMachinesHttp) {
  // The order of the cases matters: the first refused address follows an accepted one, so getting
  // the default shows that a refusal does not keep the earlier address. A trailing slash is
  // dropped, while a real path after the host is refused.
  for (const auto& [in, out] : std::vector<std::pair<QString, QString>>{
           {"https://assets.example/", "https://assets.example"},
           {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
           {"http://assets.example", AssetBox::DEFAULT_BASE_URL},
           {"file:///etc", AssetBox::DEFAULT_BASE_URL},
           {"https://assets.example/api", AssetBox::DEFAULT_BASE_URL}}) {
    AssetBox::set_base_url(in);
    EXPECT_EQ(AssetBox::base_url(), out) << in.toStdString();
  }
  AssetBox::set_base_url(QString());
}

TEST_F(AssetBoxTest, StartsOnModelsAndNoButtonTakesFocus) {
  make();
  EXPECT_EQ(box->status_text(), "Press Refresh to load assets from 127.0.0.1.");
  QStringList captions;
  // The star marks a tab that is down, so a single comparison checks both the captions and the
  // choice.
  for (QAbstractButton* t : box->tab_buttons()) captions << t->text() + (t->isChecked() ? "*" : "");
  EXPECT_EQ(captions, (QStringList{"Models*", "Sounds", "Decals", "Scripts"}));
  EXPECT_EQ(box->button("AssetUpload")->toolTip(), "Open the Velmora upload form in your browser.");
  EXPECT_EQ(box->button("AssetClose")->toolTip(), "Hide AssetBox");
  EXPECT_EQ(box->search_field()->placeholderText(), "Search models...");
  // A button that took the focus on a click would pull the keyboard away from wherever the person
  // was working.
  for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
  box->button("AssetClose")->click();
  EXPECT_EQ(studio.calls, QStringList{"close"});
  // Building and closing the panel sends nothing; loading begins with a refresh, a search or a
  // change of tab.
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AssetBoxTest, SwitchingCategoryReloadsWithoutTheSearch) {
  // The whole path is the key, so the parameters have to come in just this order to be answered.
  reply("/api/assets?kind=model&limit=100", 200, "[]");
  reply("/api/assets?kind=image&limit=100", 200, "[]");
  reply("/api/assets?kind=sound&limit=100&q=rain%20%26%20thunder", 200, "[]");
  make();
  // The active tab again: stays down, no request.
  box->tab_buttons()[0]->click();
  EXPECT_TRUE(box->tab_buttons()[0]->isChecked());
  // The condition is never true, so this is a plain wait that gives a stray request time to reach
  // the server.
  zvtest::wait_until([] { return false; }, 100);
  EXPECT_TRUE(server.requests().isEmpty());

  // Typing alone sends nothing. The tab change then empties the field before it loads, so the
  // request below carries no q.
  box->search_field()->setText("car");
  box->tab_buttons()[2]->click();
  EXPECT_EQ(box->search_field()->text(), "");
  EXPECT_EQ(box->search_field()->placeholderText(), "Search decals...");
  EXPECT_EQ(box->status_text(), "Loading decals...");
  EXPECT_TRUE(wait_status("No decals found. Upload through the site form."));
  // Exactly one request: neither the typed text nor the clearing of the field caused another.
  EXPECT_EQ(paths(), QList<QByteArray>{"/api/assets?kind=image&limit=100"});
  QStringList down;
  for (QAbstractButton* t : box->tab_buttons()) down << (t->isChecked() ? "1" : "0");
  EXPECT_EQ(down.join(""), "0010");

  box->tab_buttons()[1]->click();
  // The tab click has already asked for sounds without a search, a path with no scripted reply and
  // so a 404. The status waited for below can only come from the search, whose answer has to win
  // over that one.
  box->search_field()->setText(" rain & thunder ");
  box->button("AssetSearchButton")->click();
  EXPECT_TRUE(wait_status("No sounds found. Upload through the site form."));
  EXPECT_EQ(paths().last(), "/api/assets?kind=sound&limit=100&q=rain%20%26%20thunder");
  // No request carries credentials.
  for (const auto& r : server.requests()) EXPECT_FALSE(r.headers.contains("authorization"));
}

TEST_F(AssetBoxTest, TheListKeepsItsCategorysFilesAndNamesEveryFailure) {
  make();
  struct Case {
    int status;
    QByteArray body;
    QString text;
    int rows;
  };
  // Three of the six entries stay: numbers 1 and 2 by their endings, whatever the case, and number
  // 4 because it has no ending. The png belongs to another category, and 7 and "text" are no
  // records.
  const QByteArray models = R"([{"assetId":1,"url":"/f/a.zvmodel","name":"Car & Trailer","ref":"astid:1"},
    {"assetId":2,"url":"/f/b.JSON","name":"Tree","ref":"astid:2"}, {"assetId":3,"url":"/f/c.png","name":"Pic"},
    {"assetId":4,"url":"files/d","ref":"astid:4"}, 7, "text"])";
  // The last case pairs a valid empty list with status 500, so the status has to be looked at
  // before the body. The two bad bodies differ: one is JSON but not a list, the other is not JSON.
  const std::vector<Case> cases = {
      {200, models, "3 model(s). Click one to use it.", 3},
      {200, "[]", "No models found. Upload through the site form.", 0},
      {200, R"({"assets":[]})", "Bad response from the asset server.", 0},
      {200, "not json", "Bad response from the asset server.", 0},
      {500, "[]", "Server returned HTTP 500.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    reply("/api/assets?kind=model&limit=100", c.status, c.body);
    // The same panel goes through all the cases, so each starts from the rows and the text the one
    // before left.
    box->refresh_assets();
    EXPECT_EQ(box->status_text(), "Loading models...");
    ASSERT_TRUE(wait_status(c.text));
    // Here the three rows of the first case have to be gone. For the failing replies the test
    // makes no claim about the rows.
    if (c.status == 200 && c.rows == 0 && c.body == "[]") {
      zvtest::pump_frames(1);
      EXPECT_TRUE(box->rows().isEmpty());
    }
    if (c.rows) {
      zvtest::pump_frames(1);
      ASSERT_EQ(box->rows().size(), c.rows);
      QAbstractButton* first = box->rows()[0];
      EXPECT_EQ(first->toolTip(), "Add \"Car & Trailer\"");
      EXPECT_EQ(label_text(first, "AssetRowName"), "Car & Trailer");
      EXPECT_EQ(label_text(first, "AssetRowRef"), "astid:1");
      EXPECT_EQ(label_text(first, "AssetRowAction"), "Add  →");
      EXPECT_GE(first->minimumHeight(), AssetBox::ROW_MIN_HEIGHT);
      EXPECT_EQ(label_text(box->rows()[2], "AssetRowName"), "model");  // a record without a name
      EXPECT_EQ(box->_assets[1].name, "Tree");
      // The dropped png leaves no gap: number 4 sits at index 2, the same index as its row.
      EXPECT_EQ(box->_assets[2].asset_id, 4);
    }
  }
  // Nobody listening on the port: the transport's own code.
  AssetBox::set_base_url("http://127.0.0.1:1");
  box->refresh_assets();
  // Only the beginning is compared, since the code in the brackets comes from the network layer
  // and can differ between systems.
  ASSERT_TRUE(zvtest::wait_until([&] { return box->status_text().startsWith("Network error ("); }));
}

TEST_F(AssetBoxTest, ALateReplyOfAnotherCategoryChangesNothing) {
  reply("/api/assets?kind=model&limit=100", 200, R"([{"assetId":1,"url":"/f/a.zvmodel","name":"Car"}])");
  // With no answer for sounds, the panel stays in its loading state until the test ends.
  silent("/api/assets?kind=sound&limit=100");
  make();
  box->refresh_assets();
  ASSERT_TRUE(wait_status("1 model(s). Click one to use it."));
  // The models load is in flight when the person moves on to sounds.
  silent("/api/assets?kind=model&limit=100");
  box->refresh_assets();
  box->tab_buttons()[1]->click();
  zvtest::wait_until([] { return false; }, 300);
  EXPECT_EQ(box->status_text(), "Loading sounds...");
  // The category changes at once but the list is replaced only by an answer, so for a while
  // _assets still holds records of the earlier kind.
  EXPECT_EQ(box->_active_kind, "sound");
  EXPECT_EQ(box->_assets.size(), 1);  // the old list, untouched
}

TEST_F(AssetBoxTest, ViewingAScript) {
  reply("/files/s.lua", 200, "print(\"a & b\")\n");
  reply("/files/gone.lua", 404, "{}");
  make();
  // The fields are number, address, name and library reference. Without an address the panel stops
  // before any request.
  box->use_asset(AssetRecord{5, "", "Empty", ""}, "script");
  EXPECT_EQ(box->status_text(), "This script has no downloadable file.");
  box->use_asset(AssetRecord{6, "/files/gone.lua", "Gone", ""}, "script");
  EXPECT_EQ(box->status_text(), "Loading Gone...");
  ASSERT_TRUE(wait_status("Server returned HTTP 404."));
  box->use_asset(AssetRecord{7, "files/s.lua", "Door & Bell", ""}, "script");
  ASSERT_TRUE(wait_status("Script loaded."));
  QDialog* d = box->script_dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Door & Bell");
  EXPECT_EQ(d->size(), QSize(700, 480));
  auto* code = d->findChild<QPlainTextEdit*>("AssetScriptText");
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->isReadOnly());
  // The text has to match to the last newline, with the ampersand and the quotes unchanged.
  EXPECT_EQ(code->toPlainText(), "print(\"a & b\")\n");
  EXPECT_GE(code->minimumWidth(), 640);
  d->close();
}

TEST_F(AssetBoxTest, InsertingAModelDownloadsImportsAndSelectsIt) {
  const QByteArray model = R"({"format":"zvmodel","entity":{"Type":"Model","Name":"Car"}})";
  reply("/files/car", 200, model);
  silent("/files/slow.zvmodel");
  make();
  // The address is good, but number 0 gives no cache name, so there is nowhere to store the file
  // and the model is refused.
  box->use_asset(AssetRecord{0, "/files/car", "Car", ""}, "model");
  EXPECT_EQ(box->status_text(), "This asset has no downloadable file.");

  // One download at a time.
  box->use_asset(AssetRecord{9, "/files/slow.zvmodel", "Slow", ""}, "model");
  // The field holds the number of the model being fetched and 0 when idle. While it is set,
  // another model is turned away, not queued.
  EXPECT_EQ(box->_downloading_id, 9);
  EXPECT_EQ(box->status_text(), "Downloading Slow...");
  box->use_asset(AssetRecord{12, "files/car", "Car", ""}, "model");
  EXPECT_EQ(box->status_text(), "Another model is still downloading...");
  // Destroys the panel with its download still unanswered. The new panel starts idle, so the same
  // model is accepted this time.
  box.reset();
  make();

  // No camera and no hub: the pivot goes to the origin.
  box->use_asset(AssetRecord{12, "files/car", "Car", ""}, "model");
  ASSERT_TRUE(wait_status("Inserted \"Car\"."));
  EXPECT_EQ(paths().last(), "/files/car");
  // The bytes are stored as they came. Number 12 with an address without an ending gives
  // 12.zvmodel.
  EXPECT_EQ(read_file(QDir(AssetBox::cache_dir()).filePath("12.zvmodel")), model);
  EXPECT_FALSE(QFile::exists(QDir(AssetBox::cache_dir()).filePath("12.zvmodel.part")));
  // The recorded point starts at -1 on each axis, so zeros here prove that the origin was really
  // passed in.
  EXPECT_EQ(studio.import_point, engine::vec3(0.0f));
  // The step opens before the import and closes after its result, and the refresh comes last
  // because it needs the id the import handed back.
  EXPECT_EQ(studio.calls, (QStringList{"push import Car", "import under ''", "finish", "refresh E1 chunked"}));
  EXPECT_EQ(box->_downloading_id, 0);
  EXPECT_FALSE(box->_importing_model);

  // A camera: 8 m ahead of it. A hub with a placement: the hub's point for the bottom offset.
  engine::Camera3D camera;
  // The unturned camera looks along negative Z, so 8 m ahead of z = 3 is z = -5, with x and y
  // unchanged.
  camera.set_position(engine::vec3(1.0f, 2.0f, 3.0f));
  box.reset();
  auto shell = studio.shell();
  shell.camera = [&camera] { return &camera; };
  box = std::make_unique<AssetBox>(shell);
  box->use_asset(AssetRecord{12, "files/car", "Car", ""}, "model");
  ASSERT_TRUE(wait_status("Inserted \"Car\"."));
  EXPECT_NEAR(glm::distance(studio.import_point, engine::vec3(1.0f, 2.0f, -5.0f)), 0.0f, 1e-4f);
  // The camera is still in place, so getting the spawn point shows that the hub goes first. The
  // placement of 0.75 has to arrive as the offset in that question.
  studio.hub = true;
  studio.placement = 0.75;
  box->use_asset(AssetRecord{12, "files/car", "Car", ""}, "model");
  ASSERT_TRUE(wait_status("Inserted \"Car\"."));
  EXPECT_DOUBLE_EQ(studio.asked_offset, 0.75);
  EXPECT_EQ(studio.import_point, studio.spawn);
}

TEST_F(AssetBoxTest, AFailedDownloadKeepsTheEarlierCopyAndAFailedImportClosesItsStep) {
  const QByteArray good = R"({"entity":{"Type":"Model"}})";
  make();
  const QString cached = QDir(AssetBox::cache_dir()).filePath("3.zvmodel");
  reply("/m/3.zvmodel", 200, good);
  box->use_asset(AssetRecord{3, "/m/3.zvmodel", "Car", ""}, "model");
  ASSERT_TRUE(wait_status("Inserted \"Car\"."));
  struct Case {
    const char* what;
    QString base;
    QString status_start;
  };
  reply("/m/3.zvmodel", 500, "oops");
  // Two ways to fail: an answer with an error status, and no connection at all. Each has its own
  // wording.
  for (const Case& c : {Case{"HTTP 500", QString::fromUtf8(server.base()), "Download failed (HTTP 500)."},
                        Case{"nobody listening", "http://127.0.0.1:1", "Download failed (network "}}) {
    SCOPED_TRACE(c.what);
    AssetBox::set_base_url(c.base);
    studio.calls.clear();
    box->use_asset(AssetRecord{3, "/m/3.zvmodel", "Car", ""}, "model");
    ASSERT_TRUE(zvtest::wait_until([&] { return box->status_text().startsWith(c.status_start); }));
    // The earlier copy is untouched and no partial file is left behind. The body "oops" must not
    // end up in the cache.
    EXPECT_EQ(read_file(cached), good);
    EXPECT_FALSE(QFile::exists(cached + ".part"));
    // No undo step was opened, because the import starts only after a complete download.
    EXPECT_TRUE(studio.calls.isEmpty());
    EXPECT_EQ(box->_downloading_id, 0);
  }
  AssetBox::set_base_url(QString::fromUtf8(server.base()));
  // An import that creates nothing still closes its undo step.
  reply("/m/3.zvmodel", 200, good);
  // An empty id is how the import says that it created nothing.
  studio.import_result.clear();
  studio.calls.clear();
  box->use_asset(AssetRecord{3, "/m/3.zvmodel", "Car", ""}, "model");
  ASSERT_TRUE(wait_status("Could not read .zvmodel (invalid JSON or empty model)."));
  // The step is closed although nothing was made, and no refresh follows because there is no id to
  // refresh.
  EXPECT_EQ(studio.calls, (QStringList{"push import Car", "import under ''", "finish"}));
  // A file that is no model opens no step at all.
  reply("/m/3.zvmodel", 200, "[1,2]");
  // The reply is valid JSON but a list, which toMap turns into an empty map, so the panel gives up
  // before it calls push_undo.
  studio.calls.clear();
  box->use_asset(AssetRecord{3, "/m/3.zvmodel", "Car", ""}, "model");
  ASSERT_TRUE(wait_status("Could not read .zvmodel (invalid JSON or empty model)."));
  EXPECT_TRUE(studio.calls.isEmpty());
  // A world model that cannot import.
  box.reset();
  // The flag is read while the shell is being built, so it has to change before make().
  studio.importer = false;
  make();
  box->use_asset(AssetRecord{3, "/m/3.zvmodel", "Car", ""}, "model");
  ASSERT_TRUE(wait_status("Editor is not ready to import models."));
}

TEST_F(AssetBoxTest, AttachingSoundsAndDecals) {
  make();
  // The block b1 is not in this list; it exists only as a parent id and as a selection. The model
  // M1 is an entity that can carry a component itself.
  studio.entities = {{{"Id", "L1"}, {"Type", "Light"}, {"ParentId", "b1"}},
                     {{"Id", "T1"}, {"Type", "TouchDetector"}, {"ParentId", "b1"}},
                     {{"Id", "M1"}, {"Type", "Model"}, {"ParentId", ""}}};
  const AssetRecord rain{21, "/s/rain.ogg", "Rain", "astid:21"};
  // No selection, a light and a touch detector are all refused, since the last two are components
  // and not something to attach to.
  for (const QString& target : {QString(), QString("L1"), QString("T1")}) {
    SCOPED_TRACE(target.toStdString());
    studio.hub_selected = target;
    box->use_asset(rain, "sound");
    EXPECT_EQ(box->status_text(), "Select a block or model first, then click the sound.");
  }
  studio.hub_selected.clear();
  // The target can also come from the Studio's selection for lights, and a component is refused
  // there too.
  studio.selected_for_light = "L1";
  box->use_asset(AssetRecord{22, "/d/a.png", "Logo", "astid:22"}, "image");
  EXPECT_EQ(box->status_text(), "Select a block or model first, then click the decal.");
  studio.selected_for_light.clear();
  studio.hub_selected = "b1";
  // The target is good this time, so the blank reference is what stops it. Both checks come before
  // push_undo, which is why the call list is still empty.
  box->use_asset(AssetRecord{22, "/d/a.png", "Logo", "  "}, "image");
  EXPECT_EQ(box->status_text(), "This asset has no library reference.");
  EXPECT_TRUE(studio.calls.isEmpty());

  // The first sound makes the component, the second reuses it.
  box->use_asset(rain, "sound");
  EXPECT_EQ(box->status_text(), "Applied \"Rain\" to the selected object.");
  // A record without a name is called "Sound", in the status and in the undo label alike.
  box->use_asset(AssetRecord{23, "/s/wind.ogg", "", "astid:23"}, "sound");
  EXPECT_EQ(box->status_text(), "Applied \"Sound\" to the selected object.");
  // The second step has no add in it: the component under b1 is found and only its AssetId
  // changes.
  EXPECT_EQ(studio.calls, (QStringList{"push attach sound Rain", "add Sound on b1", "finish", "refresh b1 chunked",
                                       "push attach sound Sound", "finish", "refresh b1 chunked"}));
  EXPECT_EQ(studio.find("C1")->value("AssetId"), "astid:23");

  // A model takes the decal itself; refusals close their steps.
  studio.calls.clear();
  studio.selected_for_light = "M1";
  // The add still works and only the update fails, so a Decal without a picture stays behind in
  // the list. The next call finds it, and refusing adds makes no difference there.
  studio.refuse_update = true;
  box->use_asset(AssetRecord{22, "/d/a.png", "Logo", "astid:22"}, "image");
  EXPECT_EQ(box->status_text(), "Could not apply the asset.");
  studio.refuse_add = true;
  box->use_asset(AssetRecord{24, "/d/b.png", "Sign", "astid:24"}, "image");
  EXPECT_EQ(box->status_text(), "Could not apply the asset.");  // the Decal made above is reused
  // Drops that Decal, the last entity added. Now a new one is needed and the refusal to add shows.
  studio.entities.removeLast();
  box->use_asset(AssetRecord{24, "/d/b.png", "Sign", "astid:24"}, "image");
  EXPECT_EQ(box->status_text(), "Could not create the Decal component.");
  // Three failed attempts, each with its push and its finish, and none with a refresh.
  EXPECT_EQ(studio.calls, (QStringList{"push attach decal Logo", "add Decal on M1", "finish", "push attach decal Sign",
                                       "finish", "push attach decal Sign", "finish"}));
  // M1 is still selected and the sound has its reference, so only the missing world can be the
  // cause.
  studio.world = false;
  box->use_asset(rain, "sound");
  EXPECT_EQ(box->status_text(), "Editor is not ready to add components.");
}
