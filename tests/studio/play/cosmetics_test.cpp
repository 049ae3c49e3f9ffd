// The Cosmetics menu and the Publish Accessory form, the account button's
// Studio items and the live world packed for publishing.

#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "editor_model/project_manager.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/platform/os.h"
#include "studio/accessory_publishing.h"
#include "studio/lanczos_scale.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui.h"
#include "studio/publish_accessory_dialog.h"
#include "studio/root_rig.h"
#include "studio/team_create_view.h"
#include "support/console_capture.h"
#include "support/http_standin.h"

#include "shell/stylesheet.h"

#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A world whose answers the test sets, recording what was asked of it.
struct FakeWorld {
  // The defaults describe a world that is ready to publish: mannequin shown, b1 selected, and b1
  // part of the Model m1. A test changes one field to make one check fail.
  bool ready = true, mannequin = true;
  QString selected = "b1";
  QVariantMap entities{{"m1", QVariantMap{{"Id", "m1"}, {"Type", "Model"}}}};
  // An id that is not listed, such as "lone", gives an empty string and so stands for a block
  // without an entity.
  QMap<QString, QString> block_entity{{"b1", "m1"}};
  QVariantMap model{{"format", "zvmodel"}, {"version", 1}};
  QStringList built;  // "entity/category"
  QStringList toasts;
  // Not owned. The test sets it to its own StudioApi, which has to live as long as the world is
  // used.
  StudioApi* api = nullptr;

  // The functions capture this and read the fields when called, so a test can change a field after
  // the form was made and the change counts. For the same reason the FakeWorld must outlive the
  // AccessoryPublishing built from it and must not be moved.
  AccessoryPublishing::World world() {
    AccessoryPublishing::World w;
    w.ready = [this] { return ready; };
    w.is_mannequin_visible = [this] { return mannequin; };
    // The assignment is also the result, so the caller receives the new state, not the old one.
    w.toggle_mannequin = [this] { return mannequin = !mannequin; };
    w.set_mannequin_visible = [this](bool v) { mannequin = v; };
    w.selected_id = [this] { return selected; };
    // An unknown id gives an empty map, because value() returns an invalid QVariant that toMap()
    // turns into one.
    w.get_entity = [this](const QString& id) { return entities.value(id).toMap(); };
    w.find_entity_for_block = [this](const QString& id) { return block_entity.value(id); };
    w.build_accessory_zvmodel = [this](const QString& e, const QString& c) {
      // Recorded before answering, so an empty list proves that no model was asked for. The answer
      // is the same whatever entity and category are given.
      built << e + "/" + c;
      return model;
    };
    w.api = [this] { return api; };
    w.toast = [this](const QString& t) { toasts << t; };
    return w;
  }
};

struct Form {
  // Opens the dialog at once, since submit() types into its name field and reads its status label.
  explicit Form(FakeWorld& fake) : publishing(fake.world()) { publishing.show_dialog(); }
  // Returns the status as it stands when confirm() comes back. For a failed check that is the
  // final message; for an upload it is only the progress text, and the answer arrives later
  // through the event loop.
  QString submit(const QString& name) {
    publishing.dialog()->name_field()->setText(name);
    publishing.confirm();
    return publishing.dialog()->status_label()->text();
  }
  AccessoryPublishing publishing;
};

QString upload_folder() { return engine::Paths::user_data_file("cosmetic_upload"); }

}  // namespace

TEST(AccessoryNames, SafeNamesAndCategories) {
  // Each refused character becomes one underscore and runs are not merged: "a/../b" has four of
  // them between the letters and gives "a____b". An accented letter counts as refused, an empty
  // name becomes "accessory", and 50 characters are cut to 40.
  const std::vector<std::pair<QString, QString>> names = {
      {"Top Hat!", "Top_Hat_"}, {"!!", "__"}, {"", "accessory"}, {"Crème", "Cr_me"},
      {QString(50, 'a'), QString(40, 'a')}, {"a/../b", "a____b"}};
  for (const auto& [in, out] : names) EXPECT_EQ(AccessoryPublishing::safe_name(in), out) << in.toStdString();
  EXPECT_EQ(AccessoryPublishing::category_key(0), "hat");
  EXPECT_EQ(AccessoryPublishing::category_key(3), "back");
  // An index outside 0 to 3 falls back to the first category. -1 is what a combo box reports when
  // nothing is chosen.
  EXPECT_EQ(AccessoryPublishing::category_key(-1), "hat");
  EXPECT_EQ(AccessoryPublishing::category_key(4), "hat");
}

TEST(AccessoryForm, ChecksRunInOrderAndTheFirstFailureIsShown) {
  // Declared before the cases because the signed-out case keeps a reference to it and clears its
  // token.
  StudioApi api;
  api.token = "tok";
  FakeWorld fake;
  fake.api = &api;
  struct Case {
    const char* what;
    std::function<void(FakeWorld&)> setup;
    QString name;
    QString status;
  };
  // Two cases break two things at once to fix the order. With the mannequin hidden and the name
  // "a", the mannequin message wins. With a blank name and no selection, the name message wins,
  // which also shows that blanks are trimmed before the length is counted.
  const std::vector<Case> cases = {
      {"world not ready", [](FakeWorld& f) { f.ready = false; }, "Hat", "The editor world is not ready."},
      {"mannequin hidden is shown first", [](FakeWorld& f) { f.mannequin = false; }, "a",
       "Mannequin enabled. Fit the accessory around the model, then submit again."},
      {"a name of one letter", [](FakeWorld&) {}, "a", "Give the accessory a name of at least 2 characters."},
      {"blanks only, before the selection", [](FakeWorld& f) { f.selected.clear(); }, "   ",
       "Give the accessory a name of at least 2 characters."},
      {"nothing selected", [](FakeWorld& f) { f.selected.clear(); }, "Hat", "Select the model you want to publish first."},
      {"a lone block", [](FakeWorld& f) { f.selected = "lone"; }, "Hat",
       "Select a Model entity (not a single block) to publish."},
      {"no visible blocks", [](FakeWorld& f) { f.model.clear(); }, "Hat", "The selected model has no visible blocks."},
      {"signed out", [&api](FakeWorld&) { api.token.clear(); }, "Hat", "Sign in to Studio first (Account menu)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWorld f;
    f.api = &api;
    // The api is shared by the cases and one of them clears the token, so it is set again each
    // round, before setup can change it.
    api.token = "tok";
    c.setup(f);
    Form form(f);
    EXPECT_EQ(form.submit(c.name), c.status);
    // The error state is visible only through the label's style, so the colour is looked for in
    // the style text.
    EXPECT_TRUE(form.publishing.dialog()->status_label()->styleSheet().contains(
        Stylesheet::css(PublishAccessoryDialog::ERROR_COLOR)));
    // After a failed check the person can correct the input and submit again, and no model file
    // has been written.
    EXPECT_TRUE(form.publishing.dialog()->submit_button()->isEnabled());
    EXPECT_TRUE(form.publishing.last_upload_path().isEmpty());
  }
  // The mannequin case showed it, nothing more.
  FakeWorld f;
  f.mannequin = false;
  f.api = &api;
  Form form(f);
  // Name and selection are valid here, so only the hidden mannequin can stop the submit. The empty
  // list of built models shows that turning it on does not let the same submit go on.
  form.submit("Hat");
  EXPECT_TRUE(f.mannequin);
  EXPECT_TRUE(f.built.isEmpty());
}

TEST(AccessoryForm, UploadsTheModelFileUnderTheSafeNameWithTheNameAsTyped) {
  zvtest::HttpStandin site;
  int answer_status = 500;
  // The handler reads answer_status at the time of the request, so the test turns refusal into
  // acceptance by setting the variable before the next submit.
  site.set_handler([&](const zvtest::HttpStandin::Request&) {
    zvtest::HttpStandin::Reply r;
    r.status = answer_status;
    r.body = answer_status == 201 ? R"({"message":"Accessory sent for moderation."})" : R"({"message":"Too big."})";
    return r;
  });
  StudioApi api;
  api.site_url = QString::fromUtf8(site.base());
  api.token = "tok";
  FakeWorld fake;
  fake.api = &api;
  // Starting without the folder means that the upload has to create it.
  QDir(upload_folder()).removeRecursively();
  Form form(fake);
  form.publishing.dialog()->category_box()->setCurrentIndex(1);
  // A block inside a model publishes the model.
  EXPECT_EQ(form.submit("  Top Hat!  "), "Uploading for moderation...");
  // The selected block b1 leads to its entity m1, and box index 1 is the category key "glasses".
  EXPECT_EQ(fake.built, QStringList{"m1/glasses"});
  // The button stays disabled while the request runs, so a second upload cannot be started. The
  // wait further down uses its return as the sign that the answer came.
  EXPECT_FALSE(form.publishing.dialog()->submit_button()->isEnabled());
  const QString path = form.publishing.last_upload_path();
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(upload_folder()).absolutePath());
  // The name is trimmed first, so "  Top Hat!  " gives "Top_Hat_". One more underscore separates
  // it from the rest of the file name.
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Top_Hat__"));
  EXPECT_TRUE(path.endsWith(".zvmodel"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  // A line break followed by a tab shows that the file is written indented, not on one line.
  EXPECT_TRUE(text.contains("\n\t"));
  EXPECT_EQ(engine::Json::parse_or_null(text).toMap(), fake.model);

  // A refusal keeps the form open with the service's words.
  ASSERT_TRUE(zvtest::wait_until([&] { return form.publishing.dialog()->submit_button()->isEnabled(); }));
  EXPECT_EQ(form.publishing.dialog()->status_label()->text(), "Too big.");
  EXPECT_TRUE(form.publishing.dialog()->isVisible());
  // One request only: a refusal is not retried.
  ASSERT_EQ(site.requests().size(), 1);
  const QByteArray body = site.requests().first().body;
  // The form field carries the trimmed name with its exclamation mark; only the file name uses the
  // underscore form. The blank line before each value is the multipart separator between headers
  // and content.
  EXPECT_TRUE(body.contains("name=\"name\"\r\n\r\nTop Hat!\r\n"));
  EXPECT_TRUE(body.contains("name=\"category\"\r\n\r\nglasses\r\n"));
  EXPECT_TRUE(body.contains("name=\"kind\"\r\n\r\naccessory\r\n"));
  // The file outlives a refused upload.
  EXPECT_TRUE(QFile::exists(path));

  // Accepted: the form closes and the message is a toast. Reopening clears
  // the name and the status but keeps the category.
  answer_status = 201;
  form.submit("Top Hat!");
  // The toast comes with the answer, not with the submit, so it has to be waited for.
  ASSERT_TRUE(zvtest::wait_until([&] { return !fake.toasts.isEmpty(); }));
  EXPECT_EQ(fake.toasts, QStringList{"Accessory sent for moderation."});
  EXPECT_FALSE(form.publishing.dialog()->isVisible());
  EXPECT_TRUE(form.publishing.dialog()->submit_button()->isEnabled());
  // Puts an old error into the label so that reopening has something to clear.
  form.publishing.dialog()->set_status("old", true);
  form.publishing.show_dialog();
  EXPECT_TRUE(form.publishing.dialog()->name_field()->text().isEmpty());
  EXPECT_TRUE(form.publishing.dialog()->status_label()->text().isEmpty());
  EXPECT_EQ(form.publishing.dialog()->category_box()->currentIndex(), 1);
  // The signals were connected once: one answer, one toast.
  answer_status = 201;
  form.submit("Cap");
  // Waits for at least two toasts, not exactly two, so that a doubled one fails the count below
  // and does not hang the wait. The two extra frames give a late duplicate time to arrive.
  ASSERT_TRUE(zvtest::wait_until([&] { return fake.toasts.size() >= 2; }));
  zvtest::pump_frames(2);
  EXPECT_EQ(fake.toasts.size(), 2);
}

TEST(AccessoryForm, TheMannequinSwitchTellsWhatItDid) {
  FakeWorld fake;
  fake.mannequin = false;
  AccessoryPublishing p(fake.world());
  p.toggle_mannequin();
  EXPECT_TRUE(p.mannequin_checked());
  p.toggle_mannequin();
  EXPECT_FALSE(p.mannequin_checked());
  EXPECT_EQ(fake.toasts, (QStringList{"Mannequin on: fit the accessory around the model.", "Mannequin hidden."}));
  // A world that lacks both functions. Calling an empty std::function throws, so the class has to
  // test them before use. The toast function is still the fake's, which is why the message lands
  // in the same list.
  AccessoryPublishing::World none = fake.world();
  none.toggle_mannequin = nullptr;
  none.is_mannequin_visible = nullptr;
  AccessoryPublishing bare(none);
  bare.toggle_mannequin();
  EXPECT_FALSE(bare.mannequin_checked());
  EXPECT_EQ(fake.toasts.last(), "Mannequin is not available in this scene.");
}

TEST(CoverPicture, ScalesTheLongerSideToAThousand) {
  QImage flat(1920, 1080, QImage::Format_RGB32);
  flat.fill(QColor(40, 120, 200));
  // 1000 / 1920 * 1080 is 562.5; the height passed in is the whole number below it. The scaler
  // must return exactly the size it is given.
  const QImage out = lanczos_scale(flat, QSize(1000, 562));
  EXPECT_EQ(out.size(), QSize(1000, 562));
  // A flat picture stays flat: the weights add up to one, edges included.
  for (QPoint p : {QPoint(0, 0), QPoint(999, 561), QPoint(500, 280)}) EXPECT_EQ(out.pixelColor(p), QColor(40, 120, 200));
  // A hard edge keeps its sides.
  QImage half(800, 10, QImage::Format_RGB32);
  half.fill(Qt::black);
  for (int y = 0; y < 10; ++y)
    for (int x = 400; x < 800; ++x) half.setPixel(x, y, qRgb(255, 255, 255));
  const QImage small = lanczos_scale(half, QSize(100, 2));
  // The scale is 8 to 1, so the edge at source column 400 falls at output column 50. Columns 10
  // and 90 lie far from it, where overshoot around the edge no longer counts. The limits 5 and 250
  // leave a little room for rounding.
  EXPECT_LT(qGray(small.pixel(10, 0)), 5);
  EXPECT_GT(qGray(small.pixel(90, 0)), 250);
}

namespace {

// A node and a team view in one, because the builder takes it both as a child and as its
// team_create. It answers with the guest flag the test sets and counts how often it was opened.
class FakeTeam : public engine::Node, public TeamCreateView {
public:
  bool guest = false;
  int opened = 0;
  bool is_guest() const override { return guest; }
  void open() override { ++opened; }
};

}  // namespace

using AccountMenus = RootRig;

TEST_F(AccountMenus, StudioItemsTeamItemAndTheSiteAddress) {
  EditorUIBuilder* b = open();
  ASSERT_NE(b, nullptr);
  auto* ui = qobject_cast<StudioUI*>(b->studio_ui.data());
  ASSERT_TRUE(ui && ui->api);
  // The test keeps the pointer after handing it over, to switch guest and read opened.
  auto* team = new FakeTeam();
  b->add_child(team);
  b->team_create = team;

  // A guest's Publish Current Project: the window and the owner-only line, no form.
  team->guest = true;
  EXPECT_TRUE(b->is_team_guest());
  b->_on_studio_menu_pressed(1);
  EXPECT_FALSE(ui->window && ui->window->isVisible());  // on the next idle moment
  ASSERT_TRUE(zvtest::pump_until([&] { return ui->window && ui->window->isVisible(); }, 10));
  EXPECT_EQ(ui->_games_status->text(), "Only the owner can publish this Raru Vivudi world.");
  // Passes both when the publish window was never made and when it exists but is hidden.
  EXPECT_FALSE(ui->_publish_window && ui->_publish_window->isVisible());
  team->guest = false;
  EXPECT_FALSE(b->is_team_guest());

  b->_on_team_menu_pressed(7);
  EXPECT_EQ(team->opened, 1);

  // "Open <site>" opens only a web address.
  QList<QUrl> opened;
  // Replaces the opener so that no browser starts. It holds a reference to the local list, so it
  // has to be taken out again before the test ends.
  engine::Os::set_url_opener([&](const QUrl& u) {
    opened << u;
    return true;
  });
  for (const QString& site : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                              QStringLiteral("https://assets.zolvar.example"), QStringLiteral("http://127.0.0.1:9")}) {
    ui->api->site_url = site;
    b->_on_studio_menu_pressed(3);
  }
  engine::Os::set_url_opener({});
  // The file: and javascript: addresses were dropped without reaching the opener; https and plain
  // http went through in the order they were tried.
  EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://assets.zolvar.example"), QUrl("http://127.0.0.1:9")}));

  // A guest looks but does not edit.
  b->set_team_view_only(true);
  EXPECT_TRUE(b->team_view_only);
  b->set_team_view_only(false);
  EXPECT_FALSE(b->team_view_only);

  // Cosmetics: the mannequin goes on and off, and the menu's check follows it.
  GameMain* gm = b->_get_game_main();
  ASSERT_NE(gm, nullptr);
  QMenu popup;
  QAction* check = popup.addAction("Mannequin");
  // The data is the same number that is passed to the pressed handler for the mannequin item.
  check->setData(0);
  check->setCheckable(true);
  b->_on_cosmetics_menu_pressed(0);
  ASSERT_NE(b->toast(), nullptr);
  EXPECT_EQ(b->toast()->text(), "Mannequin on: fit the accessory around the model.");
  EXPECT_TRUE(gm->is_mannequin_visible());
  // The popup is never shown here, so the handler that refreshes the check is called by hand.
  b->_on_cosmetics_menu_about_to_popup(&popup);
  EXPECT_TRUE(check->isChecked());
  b->_on_cosmetics_menu_pressed(0);
  EXPECT_EQ(b->toast()->text(), "Mannequin hidden.");
  b->_on_cosmetics_menu_about_to_popup(&popup);
  EXPECT_FALSE(check->isChecked());

  // The form on a real world: a lone block is refused, a block of a model publishes the model.
  b->_on_cosmetics_menu_pressed(1);
  AccessoryPublishing* p = b->_accessory_publishing();
  ASSERT_TRUE(p->dialog());
  EXPECT_TRUE(p->dialog()->isVisible());
  EXPECT_EQ(p->dialog()->windowTitle(), "Publish Accessory");
  p->dialog()->name_field()->setText("Cap");
  // The mannequin was hidden again above, so this first confirm only turns it on. The selection is
  // not looked at until the next confirm.
  p->confirm();
  EXPECT_EQ(p->dialog()->status_label()->text(), "Mannequin enabled. Fit the accessory around the model, then submit again.");
  EXPECT_TRUE(gm->is_mannequin_visible());
  engine::MeshNode* lone = gm->add_block("Cube", engine::vec3(0, 3, 0));
  b->_ensure_connector()->select_block(lone->get_meta("id").toString(), false);
  p->confirm();
  EXPECT_EQ(p->dialog()->status_label()->text(), "Select a Model entity (not a single block) to publish.");
  const QString model = gm->add_entity("Model").value("Id").toString();
  // The selection is still the same block; only its parent changes. That alone takes it past the
  // Model check. The run then stops at the sign-in check, so nothing is uploaded.
  ASSERT_TRUE(gm->set_parent(lone->get_meta("id").toString(), model, "block"));
  p->confirm();
  EXPECT_EQ(p->dialog()->status_label()->text(), "Sign in to Studio first (Account menu).");
  b->_accessory_publishing()->dialog()->hide();
}

TEST_F(AccountMenus, WithoutAWorldModelThereIsNoMannequin) {
  // Opened without a world model, so the mannequin has nothing to act on and the form reports the
  // first of its checks.
  EditorUIBuilder* b = open(false);
  ASSERT_NE(b, nullptr);
  b->_on_cosmetics_menu_pressed(0);
  ASSERT_NE(b->toast(), nullptr);
  EXPECT_EQ(b->toast()->text(), "Mannequin is not available in this scene.");
  b->_on_cosmetics_menu_pressed(1);
  b->_on_publish_accessory_confirmed();
  EXPECT_EQ(b->_accessory_publishing()->dialog()->status_label()->text(), "The editor world is not ready.");
  b->_accessory_publishing()->dialog()->hide();
}

TEST_F(AccountMenus, ThePublishedDocumentIsNamedAndOrdered) {
  EditorUIBuilder* b = open();
  ASSERT_TRUE(b && b->project_manager);
  ProjectManager* store = b->project_manager;
  struct Case {
    QVariantMap meta;
    QString path;
    QString name;
  };
  const QString castle = zvtest::temp_home() + "/castle.zvproj";
  // The name kept in the document wins, except that "My Game" counts as unnamed once there is a
  // file, whose base name is then used. A missing name and an empty one differ: the first is
  // filled in, the second stays empty. Without name and path the result is "My Game".
  const std::vector<Case> cases = {{{}, castle, "castle"},
                                   {{{"name", "Keep"}}, castle, "Keep"},
                                   {{{"name", "My Game"}}, castle, "castle"},
                                   {{{"name", ""}}, castle, ""},
                                   {{}, "", "My Game"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    store->current_project_data = {{"meta", c.meta}};
    store->current_project_path = c.path;
    EXPECT_EQ(b->collect_project_data().value("meta").toMap().value("name").toString(), c.name);
  }
  // Still in the state of the last case, with empty meta and no path, so the creation time has to
  // be supplied by collect_project_data(). The pattern wants whole seconds and no time zone.
  const QVariantMap doc = b->collect_project_data();
  const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$");
  EXPECT_TRUE(iso.match(doc.value("meta").toMap().value("created").toString()).hasMatch());
  auto* ui = qobject_cast<StudioUI*>(b->studio_ui.data());
  ASSERT_NE(ui, nullptr);
  const QString path = ui->_write_current_world();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  // Positions of the keys in the raw text. One line break and one tab before the quote match
  // top-level keys only; nested ones have more tabs.
  QList<qsizetype> at;
  for (const char* key : {"\n\t\"meta\"", "\n\t\"sky\"", "\n\t\"lighting\"", "\n\t\"blocks\"", "\n\t\"entities\"",
                          "\n\t\"scripts\""})
    at << text.indexOf(key);
  // A missing key gives -1. With the first position above zero, a later -1 would break the rising
  // order, so the two checks together prove that all six keys exist and are in order.
  EXPECT_GT(at.first(), 0);
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << text.left(200).toStdString();
}
