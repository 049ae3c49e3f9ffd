/*
 * Runs the project store and its file helper against real files in temporary folders, then
 * compares return values, signals, console lines and the bytes on disk. The fixture supplies a
 * signals node and a store; a test usually writes a file, loads it, changes the document in memory
 * and reads the result back. Listeners are connected and console captures opened before the call
 * they observe, since both record only what happens while they exist. The later tests cover sky
 * colours, the highlight side file, the file association, the progress display and a store whose
 * blocks come from an outside source.
 */
#include "support/console_capture.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/scene/shader_material.h"
#include "engine/platform/os.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file, so a missing file
// shows up in the caller's content checks.
QByteArray read_all(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The assertion returns from this helper only, so the calling test is marked failed but runs on.
// The file closes when the helper returns, which flushes the data before the store reads it.
void write_all(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

// Text that does not parse, or whose root is not an object, comes back as an empty map.
QVariantMap parse_map(const QByteArray& text) { return engine::Json::parse(text).value.toMap(); }

class ProjectFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its folder.
    ASSERT_TRUE(dir.isValid());
    signals_node = std::make_unique<ProjectSignals>();
    store = std::make_unique<ProjectManager>();
  }
  QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

  // Declared first and so destroyed last: the store and the signals node are gone before the
  // folder and its files are removed.
  QTemporaryDir dir;
  std::unique_ptr<ProjectSignals> signals_node;
  std::unique_ptr<ProjectManager> store;
};

// A bare list with no object around it. Its two blocks also tell it apart from the one-block
// backup used in the damage cases.
const QByteArray kBlocks = R"([{"id":"b1","type":"Part"},{"id":"b2","type":"Part"}])";

}  // namespace

TEST_F(ProjectFiles, CreateWritesTabIndentedSortedDefaultsAndRefusesASecondTime) {
  QVariantMap loaded;
  QString created;
  QObject::connect(signals_node.get(), &ProjectSignals::project_loaded, [&](const QVariantMap& d) { loaded = d; });
  QObject::connect(store.get(), &ProjectManager::project_created, [&](const QString& n) { created = n; });

  ASSERT_TRUE(store->create_new_project(QStringLiteral("A")));
  const QString file = ProjectManager::projects_folder() + QStringLiteral("A.zvproj");
  EXPECT_TRUE(file.startsWith(zvtest::temp_home()));
  EXPECT_EQ(store->get_project_path(), file);
  EXPECT_EQ(created, QStringLiteral("A"));
  EXPECT_EQ(loaded.value("meta").toMap().value("name").toString(), QStringLiteral("A"));

  // The raw bytes are checked because a parsed QVariantMap sorts its own keys and drops the
  // whitespace, which would hide both the order and the tabs.
  const QByteArray text = read_all(file);
  EXPECT_TRUE(text.contains("\n\t\"blocks\": []")) << text.constData();
  // A whole number held as a double keeps its decimal part in the file: 10.0, not 10.
  EXPECT_TRUE(text.contains("\n\t\t\"time\": 10.0")) << text.constData();
  // Keys in ascending order at every level.
  const QList<QByteArray> order = {"\"blocks\"", "\"entities\"", "\"lighting\"", "\"meta\"", "\"scripts\"", "\"sky\""};
  // Compares where neighbouring keys first appear in the text, so each top-level key must come
  // before the next one in the list.
  for (int i = 1; i < order.size(); ++i) EXPECT_LT(text.indexOf(order[i - 1]), text.indexOf(order[i]));
  EXPECT_LT(text.indexOf("\"created\""), text.indexOf("\"format\""));
  EXPECT_LT(text.indexOf("\"ground_color\""), text.indexOf("\"top_color\""));

  const QVariantMap doc = parse_map(text);
  const QVariantMap meta = doc.value("meta").toMap();
  EXPECT_EQ(meta.value("format").toInt(), 2);
  EXPECT_EQ(meta.value("created"), meta.value("modified"));
  EXPECT_TRUE(QDateTime::fromString(meta.value("created").toString(), Qt::ISODate).isValid());
  // Nineteen characters are a ten-character date, the T and an eight-character time, which leaves
  // no room for milliseconds or a zone suffix.
  EXPECT_EQ(meta.value("created").toString().size(), 19);
  EXPECT_EQ(doc.value("sky").toMap(), ProjectManager::DEFAULT_SKY());
  EXPECT_EQ(doc.value("sky").toMap().value("ground_color").toString(), QStringLiteral("#2C3E50"));

  zvtest::ConsoleCapture console;
  // A second store, still without a project, shows that the refusal comes from the file on disk,
  // and that a refused create sets neither the project path nor the file helper's path.
  ProjectManager other;
  EXPECT_FALSE(other.create_new_project(QStringLiteral("A")));
  EXPECT_TRUE(console.has(QStringLiteral("Project already exists: ") + file));
  EXPECT_TRUE(other.get_project_path().isEmpty());
  EXPECT_TRUE(other.file_io->json_path.isEmpty());
}

TEST_F(ProjectFiles, LoadKeepsUnknownKeysAndCreationTimeButTakesTheFileName) {
  const QString file = path(QStringLiteral("castle.zvproj"));
  // The input differs from a current document in several ways at once: a name unlike the file's,
  // no format number, a capitalised entities key, an unknown key and a marker that loading has to
  // drop.
  write_all(file, R"({"meta":{"name":"Other","created":"2025-01-02T03:04:05","author":"me"},
    "blocks":[{"id":"b1"}],"Entities":[{"id":"e1"}],"custom":{"keep":1},"_loaded_by_connector":true})");
  QVariantMap heard;
  QObject::connect(signals_node.get(), &ProjectSignals::project_loaded, [&](const QVariantMap& d) { heard = d; });
  bool own_signal = false;
  // Loading is announced on the signals node only. The store has a signal of the same name, and it
  // must stay silent here.
  QObject::connect(store.get(), &ProjectManager::project_loaded, [&](const QVariantMap&) { own_signal = true; });

  zvtest::ConsoleCapture console;
  ASSERT_TRUE(store->load_project(file));
  const QVariantMap doc = store->current_project_data;
  const QVariantMap meta = doc.value("meta").toMap();
  // The file name wins over the stored name: castle.zvproj gives "castle", although meta says
  // "Other".
  EXPECT_EQ(meta.value("name").toString(), QStringLiteral("castle"));
  EXPECT_EQ(meta.value("created").toString(), QStringLiteral("2025-01-02T03:04:05"));
  EXPECT_NE(meta.value("modified").toString(), QStringLiteral("2025-01-02T03:04:05"));
  EXPECT_EQ(meta.value("format").toInt(), 2);
  EXPECT_EQ(meta.value("author").toString(), QStringLiteral("me"));
  EXPECT_EQ(doc.value("custom").toMap().value("keep").toInt(), 1);
  EXPECT_FALSE(doc.contains("_loaded_by_connector"));
  // The old capitalised key is moved, not copied: its single entity is then found through
  // get_entities.
  EXPECT_FALSE(doc.contains("Entities"));
  EXPECT_EQ(store->get_entities().size(), 1);
  EXPECT_EQ(doc.value("sky").toMap(), ProjectManager::DEFAULT_SKY());
  EXPECT_EQ(doc.value("lighting").toMap(), ProjectManager::DEFAULT_LIGHTING());
  // Listeners get the finished document, with defaults filled in and meta updated, not the map as
  // it was parsed.
  EXPECT_EQ(heard, doc);
  EXPECT_FALSE(own_signal);
  EXPECT_EQ(store->file_io->json_path, file);
  EXPECT_EQ(store->file_io->highlight_path, path(QStringLiteral("castle.highlight.json")));
  EXPECT_TRUE(console.has(QStringLiteral("Loading project from: ") + file));
  EXPECT_TRUE(console.has(QStringLiteral("Project loaded successfully: ") + file));

  // No creation time in the file: the time of loading.
  const QString fresh = path(QStringLiteral("fresh.json"));
  write_all(fresh, R"({"meta":{"name":"x"}})");
  ASSERT_TRUE(store->load_project(fresh));
  const QVariantMap m2 = store->current_project_data.value("meta").toMap();
  EXPECT_EQ(m2.value("created"), m2.value("modified"));
  EXPECT_EQ(m2.value("name").toString(), QStringLiteral("fresh"));
}

TEST_F(ProjectFiles, BareListLoadsAsBlocksWithDefaults) {
  const QString file = path(QStringLiteral("list.zvproj"));
  write_all(file, kBlocks);
  ASSERT_TRUE(store->load_project(file));
  EXPECT_EQ(store->get_blocks().size(), 2);
  EXPECT_EQ(store->get_sky(), ProjectManager::DEFAULT_SKY());
  EXPECT_EQ(store->get_lighting(), ProjectManager::DEFAULT_LIGHTING());
  EXPECT_TRUE(store->get_entities().isEmpty());
  EXPECT_TRUE(store->get_scripts().isEmpty());
  // The getter would return an empty list for a missing key too, so the key itself is checked.
  EXPECT_TRUE(store->current_project_data.contains("entities"));
}

TEST_F(ProjectFiles, DamagedFilesFallBackToTheirBackup) {
  // The block count is compared only when the load succeeds, and the line is just the start of the
  // expected message, since the path follows it.
  struct Case {
    const char* name;
    QByteArray text;
    QByteArray backup;  // empty: no backup file
    bool loads;
    int blocks;
    const char* line;
  };
  // The backup carries a name of its own, so the project name check below proves that a recovered
  // project is still named after the damaged file.
  const QByteArray good_bak = R"({"blocks":[{"id":"k"}],"meta":{"name":"bak"}})";
  // The text 42 is valid JSON but neither a list nor an object, so recovery must also cover files
  // that parse to the wrong kind of root. When the backup is damaged as well, the message
  // describes a format error, not a recovery.
  const std::vector<Case> cases = {
      {"unparsable_with_backup", "{\"blocks\": [", good_bak, true, 1, "Damaged project recovered from backup: "},
      {"empty_with_backup", "", good_bak, true, 1, "Damaged project recovered from backup: "},
      {"number_with_list_backup", "42", kBlocks, true, 2, "Damaged project recovered from backup: "},
      {"unparsable_without_backup", "not json", "", false, 0, "Invalid JSON format: "},
      {"empty_without_backup", "", "", false, 0, "File is empty: "},
      {"unparsable_with_damaged_backup", "{", "also {", false, 0, "Invalid JSON format: "},
  };
  // A store with a world model behind it reads the blocks into records: the
  // same files load, with the same lines.
  for (const bool with_world : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(with_world ? "records" : "dictionaries");
      // Both passes use the same file names, so each case writes its files anew. The names are
      // unique within a pass, which keeps one case's backup from rescuing another.
      const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".zvproj"));
      write_all(file, c.text);
      // The backup name is the full file name plus .bak, for example empty_with_backup.zvproj.bak.
      if (!c.backup.isEmpty()) write_all(file + QStringLiteral(".bak"), c.backup);
      ProjectManager pm;
      const int world = 0;
      // The address of the integer only identifies the owner. The source returns no blocks, so the
      // counts expected below can come only from the loaded file.
      if (with_world) pm.set_blocks_source(&world, [] { return QVariantList(); });
      zvtest::ConsoleCapture console;
      EXPECT_EQ(pm.load_project(file), c.loads);
      EXPECT_TRUE(console.has(QString::fromLatin1(c.line)));
      if (c.loads) {
        EXPECT_TRUE(console.has(QStringLiteral("♻️ Damaged project recovered from backup: ") + file +
                                QStringLiteral(".bak")));
        EXPECT_EQ(pm.get_blocks().size(), c.blocks);
        EXPECT_EQ(pm.get_project_name(), QString::fromLatin1(c.name));
      } else {
        EXPECT_TRUE(console.has(QStringLiteral("Failed to load project: ") + file));
      }
    }
  }
}

TEST_F(ProjectFiles, FailedOpenLeavesTheOpenProjectAlone) {
  const QString good = path(QStringLiteral("good.zvproj"));
  write_all(good, kBlocks);
  ASSERT_TRUE(store->load_project(good));
  // A copy of the whole document, so that any change made by the three failing calls below shows
  // up in the comparison.
  const QVariantMap before = store->current_project_data;

  const QString bad = path(QStringLiteral("bad.zvproj"));
  write_all(bad, "{oops");
  zvtest::ConsoleCapture console;
  EXPECT_FALSE(store->load_project(bad));
  EXPECT_FALSE(store->import_project(path(QStringLiteral("missing.zvproj"))));
  EXPECT_TRUE(console.has(QStringLiteral("Import file not found: ")));
  // Saving under a new name does not create missing folders. The store must still point at the old
  // file afterwards, so its paths may change only once the write has succeeded.
  EXPECT_FALSE(store->save_project_as(dir.path() + QStringLiteral("/no/such/dir/x.zvproj")));
  EXPECT_EQ(store->current_project_path, good);
  EXPECT_EQ(store->current_project_data, before);
  EXPECT_EQ(store->file_io->json_path, good);
  EXPECT_EQ(store->file_io->highlight_path, path(QStringLiteral("good.highlight.json")));
}

TEST_F(ProjectFiles, SaveAsChoosesTheExtension) {
  struct Case {
    const char* given;
    const char* written;
  };
  // The extension check ignores case, so upper.JSON stays as given. A foreign extension is kept
  // and extended, not replaced: notes.txt becomes notes.txt.zvproj.
  const std::vector<Case> cases = {
      {"plain", "plain.zvproj"}, {"upper.JSON", "upper.JSON"}, {"keep.zvproj", "keep.zvproj"},
      {"notes.txt", "notes.txt.zvproj"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ProjectManager pm;
    QVariantMap saved;
    QObject::connect(signals_node.get(), &ProjectSignals::project_saved, [&](const QVariantMap& d) { saved = d; });
    // This store has never loaded or created anything, yet saving under a name works: it writes a
    // document with format, modification time and default sky.
    ASSERT_TRUE(pm.save_project_as(path(QString::fromLatin1(c.given))));
    const QString want = path(QString::fromLatin1(c.written));
    EXPECT_TRUE(QFileInfo::exists(want));
    EXPECT_EQ(pm.current_project_path, want);
    EXPECT_EQ(pm.file_io->json_path, want);
    EXPECT_EQ(saved, pm.current_project_data);
    const QVariantMap doc = parse_map(read_all(want));
    EXPECT_EQ(doc.value("meta").toMap().value("format").toInt(), 2);
    EXPECT_FALSE(doc.value("meta").toMap().value("modified").toString().isEmpty());
    EXPECT_EQ(doc.value("sky").toMap(), ProjectManager::DEFAULT_SKY());
    // The listener holds a reference to this round's local map. Without the disconnect, the next
    // round's save would also call it and write to a variable that no longer exists.
    signals_node->disconnect();
  }
}

TEST_F(ProjectFiles, SaveAsNamesTheProjectAfterItsFileAndFoldsOldEntities) {
  // The old name would keep the window title and the server draft on a file the person renamed.
  store->current_project_data = {{"meta", QVariantMap{{"name", "Old"}, {"extra", "x"}}}, {"Entities", QVariantList{1, 2}}};
  ASSERT_TRUE(store->save_project_as(path(QStringLiteral("other.zvproj"))));
  const QVariantMap doc = parse_map(read_all(path(QStringLiteral("other.zvproj"))));
  EXPECT_EQ(doc.value("meta").toMap().value("name").toString(), QStringLiteral("other"));
  EXPECT_EQ(doc.value("meta").toMap().value("extra").toString(), QStringLiteral("x"));
  EXPECT_EQ(store->get_project_name(), QStringLiteral("other"));
  EXPECT_EQ(doc.value("entities").toList().size(), 2);
}

TEST_F(ProjectFiles, SaveUpdatesMetaAndNotifies) {
  zvtest::ConsoleCapture console;
  // A plain save needs a path to write to, so it fails before a project has been loaded.
  EXPECT_FALSE(store->save_project());
  EXPECT_TRUE(console.has(QStringLiteral("No project loaded")));

  const QString file = path(QStringLiteral("s.zvproj"));
  write_all(file, R"({"meta":{"name":"s","format":1,"extra":"x"}})");
  ASSERT_TRUE(store->load_project(file));
  // The value 0.1 has no exact binary form. The text check below requires the short form, not a
  // long run of digits.
  store->update_blocks(QVariantList{QVariantMap{{"id", "n1"}, {"pos", 0.1}}});
  // Inserted after the load because loading removes this key. Saving, in contrast, writes it out
  // with the rest of the document.
  store->current_project_data.insert("_loaded_by_connector", true);
  int saved = 0;
  QObject::connect(signals_node.get(), &ProjectSignals::project_saved, [&](const QVariantMap&) { ++saved; });
  ASSERT_TRUE(store->save_project());
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(console.has(QStringLiteral("Project saved: ") + file));
  const QByteArray text = read_all(file);
  EXPECT_TRUE(text.contains("\"pos\": 0.1")) << text.constData();
  const QVariantMap doc = parse_map(text);
  EXPECT_EQ(doc.value("meta").toMap().value("format").toInt(), 2);
  EXPECT_EQ(doc.value("meta").toMap().value("extra").toString(), QStringLiteral("x"));
  EXPECT_TRUE(doc.value("_loaded_by_connector").toBool());
  // Saving goes through a temporary file beside the project; after a successful save it must be
  // gone.
  EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".tmp")));
}

TEST_F(ProjectFiles, SaveInterruptedAfterTheTemporaryFileLeavesTheProjectWhole) {
  const QString file = path(QStringLiteral("crash.zvproj"));
  write_all(file, kBlocks);
  ASSERT_TRUE(store->load_project(file));
  const QByteArray old_text = read_all(file);
  // Emptying the blocks in memory makes the new content differ from the old file, so an overwrite
  // could not go unnoticed.
  store->update_blocks({});
  // Returning false from the hook stops the save after the temporary file is written and before it
  // replaces the project.
  FileInteractions::set_after_temp_hook([](const QString&) { return false; });
  const bool ok = store->save_project();
  // The hook is static and would break saves in later tests, so it is cleared before the first
  // check on the result.
  FileInteractions::set_after_temp_hook(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(read_all(file), old_text);
  // The interrupted save leaves its temporary file behind, and the load below must not be
  // disturbed by it.
  EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".tmp")));
  ProjectManager again;
  ASSERT_TRUE(again.load_project(file));
  EXPECT_EQ(again.get_blocks().size(), 2);
}

TEST_F(ProjectFiles, ExportWritesTwoSpacesAndKeepsTheOpenProject) {
  zvtest::ConsoleCapture console;
  EXPECT_FALSE(store->export_project(path(QStringLiteral("e.json"))));
  EXPECT_TRUE(console.has(QStringLiteral("No project data to export")));
  const QString file = path(QStringLiteral("p.zvproj"));
  write_all(file, kBlocks);
  ASSERT_TRUE(store->load_project(file));
  ASSERT_TRUE(store->export_project(path(QStringLiteral("e.json"))));
  const QByteArray text = read_all(path(QStringLiteral("e.json")));
  // Exports indent with two spaces where project files use tabs, so a single tab anywhere would
  // show that the wrong format was used.
  EXPECT_TRUE(text.contains("\n  \"blocks\": [")) << text.constData();
  EXPECT_FALSE(text.contains('\t'));
  EXPECT_EQ(store->current_project_path, file);
  EXPECT_FALSE(store->export_project(path(QStringLiteral("nope/e.json"))));
  EXPECT_TRUE(console.has(QStringLiteral("Failed to create export file: ")));
}

TEST_F(ProjectFiles, ListUpdatesAndReadsWithoutADocument) {
  // With no document, sky and lighting updates are refused and the getters answer with defaults. A
  // scripts update behaves differently: it creates a small stub document, and the same lighting
  // update then succeeds.
  EXPECT_FALSE(store->update_sky({{"top_color", "#000000"}}));
  EXPECT_FALSE(store->update_lighting({{"time", 3.0}}));
  EXPECT_EQ(store->get_sky(), ProjectManager::DEFAULT_SKY());
  EXPECT_EQ(store->get_lighting(), ProjectManager::DEFAULT_LIGHTING());
  EXPECT_EQ(store->get_project_name(), QString());

  EXPECT_TRUE(store->update_scripts(QVariantList{QVariantMap{{"Id", "s"}}}));
  const QVariantMap doc = store->current_project_data;
  EXPECT_EQ(doc.value("meta").toMap(), (QVariantMap{{"name", "Project"}, {"version", "1.0"}}));
  EXPECT_FALSE(doc.contains("entities"));
  EXPECT_EQ(store->get_scripts().size(), 1);
  EXPECT_TRUE(store->update_lighting({{"time", 3.0}}));
  EXPECT_DOUBLE_EQ(store->get_lighting().value("time").toDouble(), 3.0);
  // Lighting of the wrong type falls back to the defaults, but a document that lacks the key gives
  // an empty map. Only a store with no document at all gives defaults for missing lighting.
  store->current_project_data.insert("lighting", 5);
  EXPECT_EQ(store->get_lighting(), ProjectManager::DEFAULT_LIGHTING());
  store->current_project_data.remove("lighting");
  EXPECT_TRUE(store->get_lighting().isEmpty());
  store->current_project_data.insert("entities", QStringLiteral("bad"));
  EXPECT_TRUE(store->get_entities().isEmpty());
  EXPECT_FALSE(store->save_project());  // a stub document has no file of its own
}

TEST_F(ProjectFiles, ListProjectsShowsProjectFilesOnly) {
  // Of these six names only a.zvproj and b.json count as projects. The highlight file also ends in
  // .json and has to be excluded by its longer ending.
  for (const char* f : {"a.zvproj", "a.highlight.json", "a.zvproj.bak", "a.zvproj.tmp", "b.json", "c.txt"})
    write_all(path(QString::fromLatin1(f)), "{}");
  const QVariantList list = store->list_projects(dir.path());
  QStringList names;
  for (const QVariant& v : list) {
    const QVariantMap e = v.toMap();
    names << e.value("name").toString();
    EXPECT_EQ(e.value("path").toString(), dir.path() + QLatin1Char('/') + QFileInfo(e.value("path").toString()).fileName());
    EXPECT_GT(e.value("modified").toLongLong(), 0);
  }
  // Sorted first, so the test does not depend on the order in which the folder is listed.
  names.sort();
  EXPECT_EQ(names, (QStringList{"a", "b"}));

  zvtest::ConsoleCapture console;
  EXPECT_TRUE(store->list_projects(path(QStringLiteral("absent"))).isEmpty());
  EXPECT_TRUE(console.has(QStringLiteral("Projects folder not found: ") + path(QStringLiteral("absent"))));
}

TEST(FileInteractionsSky, ShaderColoursFromTheProjectSky) {
  struct Case {
    const char* name;
    QVariantMap sky;
    QVariantMap expected;
  };
  // The lower ground takes the top colour when both a top and a ground colour are given: #111111
  // wins over #222222. Without a top colour it takes the ground colour, and with no ground key it
  // is not set. The ground's horizon uses its own key if present (#555555), otherwise the sky's
  // horizon in the second case.
  const std::vector<Case> cases = {
      {"top_and_ground", {{"top_color", "#111111"}, {"ground_color", "#222222"}},
       {{"sky_top", "#111111"}, {"ground_bottom", "#111111"}}},
      {"ground_without_top", {{"horizon_color", "#333333"}, {"ground_color", "#222222"}},
       {{"sky_horizon", "#333333"}, {"ground_bottom", "#222222"}, {"ground_horizon", "#333333"}}},
      {"hub_keys",
       {{"top_color", "#111111"}, {"ground_bottom_color", "#444444"}, {"ground_horizon_color", "#555555"},
        {"ground_color", "#222222"}},
       {{"sky_top", "#111111"}, {"ground_bottom", "#111111"}, {"ground_horizon", "#555555"}}},
      {"no_ground", {{"top_color", "#111111"}}, {{"sky_top", "#111111"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileInteractions::sky_shader_overrides(c.sky), c.expected);
  }
  // Black ground does not stop a sky with these top and horizon colours from counting as the
  // default.
  EXPECT_TRUE(FileInteractions::is_default_sky({{"top_color", "#4A90D9"}, {"horizon_color", "#87CEEB"},
                                                {"ground_color", "#000000"}}));
  EXPECT_FALSE(FileInteractions::is_default_sky({{"top_color", "#4a90d9"}, {"horizon_color", "#87CEEB"}}));
}

TEST(FileInteractionsSky, DefaultOrMissingSkyKeepsTheBuiltInSky) {
  QTemporaryDir dir;
  FileInteractions io;
  // The file does not exist, and that gives no overrides, just as a default sky does.
  io.init(dir.path() + QStringLiteral("/missing.zvproj"));
  EXPECT_TRUE(io.sky_overrides_from_json().isEmpty());
  const QString file = dir.path() + QStringLiteral("/p.zvproj");
  write_all(file, R"({"sky":{"top_color":"#4A90D9","horizon_color":"#87CEEB","ground_color":"#000000"}})");
  io.init(file);
  EXPECT_TRUE(io.sky_overrides_from_json().isEmpty());

  auto day = engine::Environment::create();
  auto shader = engine::ShaderMaterial::create();
  // One parameter is set beforehand so that the count below can show that a default sky adds
  // nothing to the shader.
  shader->set_shader_parameter("ground_bottom", QVariant::fromValue(engine::Color(0.2f, 0.55f, 0.92f)));
  day->sky = engine::Sky::create(shader);
  EXPECT_EQ(io.load_sky_from_json(day), day);
  EXPECT_EQ(shader->shader_parameters().size(), 1);  // default sky: unchanged

  write_all(file, R"({"sky":{"top_color":"#FF0000","ground_color":"#000000"}})");
  // The top colour replaces the black ground colour here too, so the lower ground turns red.
  EXPECT_EQ(io.sky_overrides_from_json().value("ground_bottom").toString(), QStringLiteral("#FF0000"));
  // The shader already attached to the environment is changed in place, so the result is read from
  // it directly and the return value is not needed.
  io.load_sky_from_json(day);
  EXPECT_EQ(shader->get_shader_parameter("ground_bottom").value<engine::Color>(), engine::Color(1, 0, 0));
  EXPECT_EQ(shader->get_shader_parameter("sky_top").value<engine::Color>(), engine::Color(1, 0, 0));
  // The file names no horizon colour, so that parameter stays unset and is not filled with a
  // default.
  EXPECT_FALSE(shader->has_shader_parameter("sky_horizon"));

  // A sky that no shader draws keeps its look.
  auto plain = engine::Environment::create();
  EXPECT_EQ(io.load_sky_from_json(plain), plain);
  EXPECT_EQ(io.load_sky_from_json(nullptr), nullptr);
}

TEST(FileInteractionsSide, HighlightFileAndItsChangeCheck) {
  QTemporaryDir dir;
  const QString file = dir.path() + QStringLiteral("/w.zvproj");
  EXPECT_EQ(FileInteractions::project_highlight_path(file), dir.path() + QStringLiteral("/w.highlight.json"));
  EXPECT_EQ(FileInteractions::project_highlight_path(QString()), QString());

  FileInteractions io;
  io.init(file, file);  // the project path as side path means "the usual side file"
  EXPECT_EQ(io.highlight_path, dir.path() + QStringLiteral("/w.highlight.json"));
  EXPECT_EQ(io.read_highlight(), QString());
  // With no highlight file and no earlier write there is nothing to compare, which counts as
  // unchanged.
  EXPECT_FALSE(io.has_file_changed());
  ASSERT_TRUE(io.write_highlight(QStringLiteral("CLEAR\n")));
  // Reading trims the trailing line break that was written.
  EXPECT_EQ(io.read_highlight(), QStringLiteral("CLEAR"));
  // Writing records the file's time, so the helper does not take its own write for a change from
  // outside.
  EXPECT_FALSE(io.has_file_changed());
  // Moving the remembered time back five seconds imitates a later write by another program,
  // without waiting or relying on the file system's time resolution.
  io.last_write_time -= 5.0;  // someone else wrote it since
  EXPECT_TRUE(io.has_file_changed());

  FileInteractions none;
  EXPECT_FALSE(none.write_highlight(QStringLiteral("CLEAR")));
  zvtest::ConsoleCapture console;
  EXPECT_TRUE(none.load_json().isEmpty());
  EXPECT_FALSE(none.save_json({}));
  // One line comes from the load and one from the save. The failed highlight write ran before the
  // capture began and is not counted.
  EXPECT_EQ(console.count(QStringLiteral("json_path is empty!")), 2);
}

TEST(FileAssociation, BuildsTheCommandButRunsNothingHere) {
  const QString cmd = ProjectManager::file_association_command();
  // Both the program path and the %1 placeholder are quoted, so paths with spaces reach the
  // program as one argument each.
  EXPECT_TRUE(cmd.startsWith(QLatin1Char('"') + QDir::toNativeSeparators(engine::Os::executable_path()) + QLatin1Char('"')))
      << cmd.toStdString();
  EXPECT_TRUE(cmd.endsWith(QStringLiteral(" \"%1\""))) << cmd.toStdString();
  EXPECT_TRUE(ProjectManager::file_association_icon().endsWith(QStringLiteral(",0")));
  const QList<QStringList> runs = ProjectManager::file_association_registry_args();
  // A fatal check, because the lines below index into the list and would read past its end if it
  // were shorter.
  ASSERT_EQ(runs.size(), 5);
  EXPECT_EQ(runs[2][4], cmd);
  // An entry under OpenWithProgids offers the program in the "Open with" list; it does not itself
  // replace the user's default.
  EXPECT_EQ(runs[3], (QStringList{"add", "HKCU\\Software\\Classes\\.zvproj\\OpenWithProgids", "/v", "Zolvar.Project",
                                  "/t", "REG_NONE", "/f"}));
#ifndef Q_OS_WIN
  ProjectManager pm;
  zvtest::ConsoleCapture console;
  EXPECT_FALSE(pm.register_file_association());
  // Comparing the whole list shows that this is the only line printed.
  EXPECT_EQ(console.lines, QStringList{QStringLiteral("🪟 File association: non-Windows, skipped")});
#endif
}

// A big file says in the window that it is being opened: read, then built by
// whoever hears it loaded; a small one shows nothing.
TEST_F(ProjectFiles, OpeningABigFileShowsItsTwoSteps) {
  ProjectManager* pm = new ProjectManager();
  // The tree holds this store, so it is released through queue_free at the end, and the pumped
  // frame lets the deletion happen.
  zvtest::tree().root()->add_child(pm);
  const engine::WorkProgress& window = zvtest::tree().progress();
  QStringList heard;
  // The progress entry has to be read while the signal is being delivered, because it is gone once
  // load_project returns. Passing the store as context ends the connection when the store is
  // deleted.
  QObject::connect(signals_node.get(), &ProjectSignals::project_loaded, pm, [&] {
    const engine::WorkProgress::Entry* e = window.latest();
    heard << (e ? QString("%1 %2/%3").arg(e->text).arg(e->done).arg(e->total) : QString("none"));
  });
  QByteArray big = "[";
  // Blocks are added until the text reaches the threshold, and the closing bracket puts it just
  // above. Every block after the first starts with a comma, which keeps the list valid.
  for (int i = 0; big.size() < ProjectManager::SHOWN_OPEN_BYTES; ++i)
    big += QStringLiteral("%1{\"Id\":\"b%2\",\"Type\":\"Cube\",\"Name\":\"A block with a long name\"}").arg(i ? "," : "").arg(i).toUtf8();
  big += "]";
  write_all(path("big.zvproj"), big);
  write_all(path("small.zvproj"), kBlocks);
  ASSERT_TRUE(pm->load_project(path("big.zvproj")));
  ASSERT_TRUE(pm->load_project(path("small.zvproj")));
  // When listeners hear of the big file, the reading step is done and the building step is still
  // open, hence 1/2.
  EXPECT_EQ(heard, (QStringList{"Opening big.zvproj 1/2", "none"}));
  EXPECT_TRUE(window.entries().isEmpty());
  // Exactly the threshold size, and not valid JSON, so this open fails although the file is large
  // enough to be shown.
  write_all(path("broken.zvproj"), QByteArray(ProjectManager::SHOWN_OPEN_BYTES, 'x'));
  EXPECT_FALSE(pm->load_project(path("broken.zvproj")));
  EXPECT_TRUE(window.entries().isEmpty()) << "a failed open leaves no line";
  pm->queue_free();
  zvtest::pump_frames(1);
}

// With a world model holding the blocks, the document keeps none between
// writes: every way out of the store takes the source's blocks of that moment,
// unless blocks were handed in since the last write or drop.
TEST_F(ProjectFiles, EveryWriteTakesTheBlockSourceUnlessBlocksWereHanded) {
  const QString file = path(QStringLiteral("p.zvproj"));
  write_all(file, kBlocks);
  ASSERT_TRUE(store->load_project(file));
  int owner = 0;
  // The source below captures this list by reference, so blocks appended later are visible to it
  // without registering it again.
  QVariantList world{QVariantMap{{"Id", "w1"}}};
  store->set_blocks_source(&owner, [&] { return world; });
  // The loaded blocks stand until the world model has taken them.
  EXPECT_EQ(store->get_blocks().size(), 2);
  // This tells the store that the loaded blocks have been taken over. The key leaves the document,
  // and get_blocks asks the source from here on.
  store->drop_handed_blocks();
  EXPECT_FALSE(store->current_project_data.contains("blocks"));
  EXPECT_EQ(store->get_blocks(), world);

  const auto blocks_in = [&](const QString& f) { return parse_map(read_all(f)).value("blocks").toList(); };
  const QVariantList handed{QVariantMap{{"Id", "h1"}}, QVariantMap{{"Id", "h2"}}};
  struct Case {
    const char* what;
    std::function<bool()> write;
    QString written;
  };
  // The order matters: saving under a new name moves the store to as.zvproj, so a plain save
  // placed after it would no longer write the first file.
  const std::vector<Case> cases = {
      {"save", [&] { return store->save_project(); }, file},
      {"save as", [&] { return store->save_project_as(path(QStringLiteral("as.zvproj"))); },
       path("as.zvproj")},
      {"export", [&] { return store->export_project(path(QStringLiteral("e.json"))); }, path("e.json")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list grows before each write, with w2 in the first round, so a store that reused blocks
    // from an earlier write would fail the comparison.
    world.append(QVariantMap{{"Id", QStringLiteral("w%1").arg(world.size() + 1)}});
    ASSERT_TRUE(c.write());
    EXPECT_EQ(blocks_in(c.written), world);
    EXPECT_FALSE(store->current_project_data.contains("blocks"));

    // Handed blocks take precedence over the source, so the file must contain h1 and h2 and none
    // of the world's blocks.
    store->update_blocks(handed);
    ASSERT_TRUE(c.write());
    EXPECT_EQ(blocks_in(c.written), handed);
    // A save leaves the blocks to the source again; an export changes nothing.
    EXPECT_EQ(store->current_project_data.contains("blocks"), QString(c.what) == "export");
    // After an export the handed blocks are still in the document. Without this drop they would
    // stay ahead of the source on the next write.
    store->drop_handed_blocks();
  }

  // A world model that goes leaves the document its blocks; another's leaving does not.
  int stranger = 0;
  // The source is released only for the address that registered it, so a different owner's call
  // changes nothing.
  store->clear_blocks_source(&stranger);
  EXPECT_FALSE(store->current_project_data.contains("blocks"));
  store->clear_blocks_source(&owner);
  EXPECT_EQ(store->current_project_data.value("blocks").toList(), world);
  // With no source left, the document holds the only copy of the blocks, so dropping must leave
  // them in place.
  store->drop_handed_blocks();
  EXPECT_TRUE(store->current_project_data.contains("blocks"));
}
