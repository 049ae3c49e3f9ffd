// Co-editing sessions: the world sent in chunks, changes checked, sent,
// applied and relayed, and the markers of the other editors.

#include "team_fixture.h"

#include "engine/scene/mesh_node.h"
#include "studio/online/team_fingerprint.h"
#include "support/console_capture.h"
#include "world/block_record.h"

#include <QColor>

namespace {

// The caller chooses the id, so the same block can be looked up in both Studios.
engine::MeshNode* add_block(GameMain* gm, const QString& id, double x = 0.0) {
  return gm->add_block_from_metadata(QVariantMap{{"id", id}, {"type", "Cube"}, {"x", x}});
}

double x_of(GameMain* gm, const QString& id) {
  engine::MeshNode* b = gm->get_block_by_id(id);
  // No test places a block at -999, so a wait for a position simply goes on while the block is
  // missing, and a check of a position also shows that the block is there.
  return b ? double(b->position().x) : -999.0;
}

// Every message of these types the transport delivers to the node, as "<sender> <type>".
struct Seen {
  QStringList lines;
  Seen(NetworkManager* net, const QStringList& types) {
    // Listens beside the session node and takes nothing from it: the node still gets each message.
    QObject::connect(net, &NetworkManager::message_received, net,
                     [this, types](int sender, const QString& type, const QVariantMap&) {
                       if (types.contains(type)) lines << QStringLiteral("%1 %2").arg(sender).arg(type);
                     });
  }
};

}  // namespace

TEST(TeamChunks, ChunksHoldAtMost48000CharactersAndNeverSplitOne) {
  const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
  // The limit counts characters while the sizes are UTF-16 units. 47999 letters and the pair make
  // 48000 characters but 48001 units, and stay in one chunk; a further "b" starts the next. An
  // empty text gives one empty chunk, not none.
  const struct {
    QString text;
    QList<int> sizes;  // in UTF-16 units
  } cases[] = {
      {QString(48000, 'a'), {48000}},
      {QString(48001, 'a'), {48000, 1}},
      {QString(), {0}},
      {QString(47999, 'a') + pair, {48001}},
      {QString(47999, 'a') + pair + "b", {48001, 1}},
      {QString(96000, 'a'), {48000, 48000}},
  };
  for (const auto& c : cases) {
    QList<int> sizes;
    QString joined;
    for (const QString& chunk : team_chunks(c.text, TeamCreate::SNAPSHOT_CHUNK)) {
      sizes << int(chunk.size());
      joined += chunk;
    }
    EXPECT_EQ(sizes, c.sizes) << c.text.size();
    // The chunks put end to end must give the text back, so nothing is lost or doubled at a
    // border.
    EXPECT_EQ(joined, c.text);
  }
}

TEST(TeamFingerprint, EqualPartsDoNotCancelOut) {
  engine::MeshNode node;
  BlockRecord record;
  record.id = "A";
  // Position and basis get the same number on purpose. If equal parts cancelled each other when
  // combined, as they do under a plain exclusive or, the fingerprints for 2 and 3 would be alike.
  auto place = [&](float v) {
    node.set_position(engine::vec3(v));
    node.set_basis(engine::mat3(v));
  };
  place(2.0f);
  const quint64 before = team_block_fingerprint(record, node);
  place(3.0f);
  EXPECT_NE(team_block_fingerprint(record, node), before);
  node.set_visible(false);
  EXPECT_NE(team_block_fingerprint(record, node), before);
  record.color = "#FF0000";
  // The node stays as it is from here on, so the colour alone must make the difference.
  const quint64 red = team_block_fingerprint(record, node);
  record.color = "#00FF00";
  EXPECT_NE(team_block_fingerprint(record, node), red);
}

TEST_F(TeamTest, TheWorldArrivesAndChangesTravelBothWays) {
  TeamStudio& ann = studio("ann", true);
  TeamStudio& bob = studio("bob", true);
  for (int i = 0; i < 30; ++i) add_block(ann.gm, QStringLiteral("A%1").arg(i), i);
  // A block of bob's own, which the owner's world must replace and not join.
  add_block(bob.gm, "mine");
  // Given a path so that its clearing on arrival can be seen.
  bob.pm->current_project_path = dir.filePath("bob.zvproj");
  // Set without telling the edits door: this hour has to come with the snapshot, not as a change.
  ann.hour = 9.5;
  // Both listeners start before the session. The world itself travels under the tc_snap types, so
  // their lines hold later changes only.
  Seen at_ann(ann.net, {"tc_blocks"});
  Seen at_bob(bob.net, {"tc_blocks"});

  const QString code = host(ann, {{"bob", "edit"}});
  ASSERT_FALSE(code.isEmpty());
  join(bob, code);
  ASSERT_TRUE(wait_status(bob, "World received. Role: edit.")) << bob.statuses.join('\n').toStdString();
  EXPECT_TRUE(bob.statuses.contains("Receiving the world…"));
  EXPECT_EQ(bob.gm->block_count(), 30);
  EXPECT_EQ(bob.gm->get_block_by_id("mine"), nullptr);
  EXPECT_DOUBLE_EQ(bob.hour, 9.5);
  EXPECT_GT(bob.explorer_refreshes, 0);
  // Saving now asks for a new file: the owner's world is not bob's project.
  EXPECT_TRUE(bob.pm->current_project_path.isEmpty());

  // Moved on the guest: one message, applied by the host, relayed to the guest, sent back by no one.
  bob.gm->update_block_property(bob.gm->get_block_by_id("A3"), "x", 40.0);
  ASSERT_TRUE(zvtest::wait_until([&] { return x_of(ann.gm, "A3") == 40.0; }, 5000));
  // The condition is never true, so this just lets both Studios run for two seconds, time enough
  // for an echo to show itself.
  zvtest::wait_until([] { return false; }, 2000);
  // The host hears one message, from bob. Bob hears one, from the host as sender 1, which is his
  // own change relayed. Answering it would send the change round without end.
  EXPECT_EQ(at_ann.lines, QStringList({QStringLiteral("%1 tc_blocks").arg(bob.net->my_id())}));
  EXPECT_EQ(at_bob.lines, QStringList({"1 tc_blocks"}));

  // Moved and deleted on the host.
  ann.gm->update_block_property(ann.gm->get_block_by_id("A5"), "x", -7.0);
  ann.gm->remove_block_by_id("A6");
  ASSERT_TRUE(zvtest::wait_until([&] { return x_of(bob.gm, "A5") == -7.0; }, 5000));
  // Has no wait of its own: the removal must reach bob no later than the move made just before it.
  EXPECT_EQ(bob.gm->get_block_by_id("A6"), nullptr);
  EXPECT_EQ(bob.gm->block_count(), 29);

  // The hour moves with the host's; a check with nothing told reads no sky.
  ann.set_hour(20.25);
  ASSERT_TRUE(zvtest::wait_until([&] { return bob.hour == 20.25; }, 5000));
  // The fixture counts each reading of the sky. The check is then run by hand, and an unchanged
  // count shows that it reads the sky only when told of a change.
  const int sky_reads = ann.sky_reads;
  ann.team->_change_check();
  EXPECT_EQ(ann.sky_reads, sky_reads);

  // A local change not yet sent survives a remote change arriving first.
  bob.gm->update_block_property(bob.gm->get_block_by_id("A1"), "x", 11.0);
  // Handed over directly after the edit of A1, before a check could send it. If applying A2 took
  // the whole baseline anew, A1 would count as already sent and never leave bob.
  bob.team->_on_message(1, "tc_blocks", {{"blocks", QVariantList{ann.gm->get_block_data("A2")}}, {"ids", QVariantList()}});
  ASSERT_TRUE(zvtest::wait_until([&] { return x_of(ann.gm, "A1") == 11.0; }, 5000));

  // Markers: the owner's on the guest, never one's own; the players line on both.
  ASSERT_TRUE(zvtest::wait_until([&] { return bob.team->_avatars.contains("ann"); }, 5000));
  EXPECT_FALSE(bob.team->_avatars.contains("bob"));
  EXPECT_EQ(bob.team->_avatars.value("ann")->name(), "TeamAvatar_ann");
  EXPECT_EQ(bob.team->_avatars.value("ann")->parent_node(), bob.hub);
  ASSERT_TRUE(zvtest::wait_until([&] { return ann.team->_avatars.contains("bob"); }, 5000));
  EXPECT_FALSE(ann.team->_avatars.contains("ann"));
  // The same text on both sides, so the order is shared and not each Studio's own view.
  EXPECT_EQ(bob.team->players_line, "In this session: ann (owner), bob (edit)");
  EXPECT_EQ(ann.team->players_line, "In this session: ann (owner), bob (edit)");

  ann.team->_stop_session(true);
  ASSERT_TRUE(wait_status(bob, "The owner ended the Raru Vivudi session.", 40000));
  EXPECT_TRUE(bob.team->_avatars.isEmpty());
  EXPECT_TRUE(ann.team->_avatars.isEmpty());
  EXPECT_TRUE(bob.team->players_line.isEmpty());
}

TEST_F(TeamTest, ABlockAddedFromTheRibbonReachesThePartnerOnItsOwn) {
  TeamStudio& ann = studio("ann", true);
  TeamStudio& bob = studio("bob", true);
  const QString code = host(ann, {{"bob", "edit"}});
  ASSERT_FALSE(code.isEmpty());
  join(bob, code);
  ASSERT_TRUE(wait_status(bob, "World received. Role: edit."));
  // Straight after the world arrived, before the host's first check, and
  // with no other edit after it: the add alone must travel.
  const struct {
    // Tried in both directions, the host's add first.
    TeamStudio* from;
    TeamStudio* to;
  } sides[] = {{&ann, &bob}, {&bob, &ann}};
  for (const auto& side : sides) {
    // The world model picks the id, so it is read back from the record to look for the block on
    // the other side.
    const QString id = side.from->gm->block_record(side.from->gm->add_block("Cube", engine::vec3(2, 0, 0)))->id;
    EXPECT_TRUE(zvtest::wait_until([&] { return side.to->gm->get_block_by_id(id) != nullptr; }, 5000)) << id.toStdString();
  }
}

TEST_F(TeamTest, TheGuestsExplorerFollowsTheOwnersModelsAndFolders) {
  TeamStudio& ann = studio("ann", true);
  TeamStudio& bob = studio("bob", true);
  add_block(ann.gm, "A");
  // Grouped before anyone joins, so the model reaches bob within the snapshot.
  const QString model = ann.gm->group_blocks({"A"});
  const QString code = host(ann, {{"bob", "view"}});
  ASSERT_FALSE(code.isEmpty());
  join(bob, code);
  ASSERT_TRUE(wait_status(bob, "World received. Role: view only."));
  // Looks in the copy taken at the explorer's last refresh, not in bob's world model. A name found
  // here proves that the explorer was told; one that was never shown reads as empty.
  auto shown_name = [&](const QString& id) {
    for (const QVariant& e : bob.explorer_entities)
      if (e.toMap().value("Id").toString() == id) return e.toMap().value("Name").toString();
    return QString();
  };
  EXPECT_EQ(shown_name(model), ann.gm->get_entity(model).value("Name").toString());

  // Entity changes travel without any block change: the tree is shown them all the same.
  ann.gm->rename_entity(model, "House");
  EXPECT_TRUE(zvtest::wait_until([&] { return shown_name(model) == "House"; }, 5000));
  const QString folder = ann.gm->add_entity("Folder", "Props").value("Id").toString();
  EXPECT_TRUE(zvtest::wait_until([&] { return shown_name(folder) == "Props"; }, 5000));

  // The hour alone moves no row: the tree is not rebuilt for it.
  const int refreshes = bob.explorer_refreshes;
  ann.set_hour(7.0);
  ASSERT_TRUE(zvtest::wait_until([&] { return bob.hour == 7.0; }, 5000));
  EXPECT_EQ(bob.explorer_refreshes, refreshes);
}

TEST_F(TeamTest, AViewOnlyGuestsChangesAndBadRecordsChangeNothingOnTheHost) {
  TeamStudio& ann = studio("ann", true);
  TeamStudio& bob = studio("bob", true);
  // cat may edit and serves as the witness: whatever the host relayed of bob's messages would
  // appear at her transport.
  TeamStudio& cat = studio("cat", true);
  add_block(ann.gm, "A");
  const QString code = host(ann, {{"bob", "view"}, {"cat", "edit"}});
  ASSERT_FALSE(code.isEmpty());
  join(bob, code);
  join(cat, code);
  ASSERT_TRUE(wait_status(bob, "World received. Role: view only."));
  ASSERT_TRUE(wait_status(cat, "World received. Role: edit."));
  Seen at_cat(cat.net, {"tc_blocks", "tc_remove"});

  // Sent past the view-only guest's own refusal, straight at the host.
  QVariantMap moved = ann.gm->get_block_data("A");
  moved["X"] = 99.0;
  bob.net->send_to(1, "tc_blocks", {{"blocks", QVariantList{moved}}, {"ids", QVariantList()}});
  bob.net->send_to(1, "tc_remove", {{"ids", QVariantList{"A"}}});
  zvtest::wait_until([] { return false; }, 1500);
  // This one value covers both messages. The move would have given 99, and the removal -999, the
  // value for a missing block.
  EXPECT_EQ(x_of(ann.gm, "A"), 0.0);
  EXPECT_TRUE(at_cat.lines.isEmpty()) << at_cat.lines.join(", ").toStdString();

  // From an editing guest, records without a text id are left out.
  cat.net->send_to(1, "tc_blocks",
                   {{"blocks", QVariantList{QVariantMap{{"X", 5.0}}, QVariantMap{{"Id", 7}}, "junk",
                                            QVariantMap{{"Id", "B"}, {"Type", "Cube"}, {"X", 3.0}}}},
                    {"ids", QVariantList{3, QVariantMap()}}});
  ASSERT_TRUE(zvtest::wait_until([&] { return ann.gm->get_block_by_id("B") != nullptr; }, 5000));
  // A from the start and B from the message.
  EXPECT_EQ(ann.gm->block_count(), 2);
  EXPECT_EQ(x_of(ann.gm, "B"), 3.0);
  // A view-only guest still receives what others change.
  ASSERT_TRUE(zvtest::wait_until([&] { return bob.gm->get_block_by_id("B") != nullptr; }, 5000));
}

TEST_F(TeamTest, AHalfReceivedWorldIsCheckedAsItComes) {
  TeamStudio& bob = studio("bob", true);
  add_block(bob.gm, "keep");
  // The roles are set by hand, with no connection behind them, and the messages go straight to the
  // handler.
  bob.team->_role = "guest";
  bob.team->_my_role = "edit";
  // A readable world without blocks, so taking it in removes "keep". The block doubles as the sign
  // of whether the world was replaced.
  const QString world = R"({"blocks":[],"entities":[],"scripts":[],"sky":{},"lighting":{"time":3}})";
  // Only the first case is whole. The others skip index 1, send index 1 before 0, announce a
  // million chunks and bring one, or hold a JSON array where an object is expected.
  const struct {
    QList<QPair<int, QString>> chunks;  // index, text
    int total;
    const char* status;
  } cases[] = {
      {{{0, world.left(20)}, {1, world.mid(20)}}, 2, "World received. Role: edit."},
      {{{0, world.left(20)}, {2, world.mid(20)}}, 2, "The world snapshot could not be read."},
      {{{1, world.mid(20)}, {0, world.left(20)}}, 2, "The world snapshot could not be read."},
      {{{0, world}}, 1'000'000, "The world snapshot could not be read."},
      {{{0, "[1, 2]"}}, 1, "The world snapshot could not be read."},
  };
  for (const auto& c : cases) {
    // Put back for each round, since the case that is read clears it.
    add_block(bob.gm, "keep");
    bob.team->_has_baseline = false;
    bob.team->_on_message(1, "tc_snap_begin", {{"total", c.total}});
    // Each beginning sets this status again, so the one checked at the end of the round cannot be
    // left over from the round before.
    EXPECT_EQ(bob.status(), "Receiving the world…");
    for (const auto& [i, text] : c.chunks) bob.team->_on_message(1, "tc_snap_chunk", {{"i", i}, {"text", text}});
    bob.team->_on_message(1, "tc_snap_end", {});
    EXPECT_EQ(bob.status(), c.status) << c.total;
    const bool read = QString(c.status).startsWith("World received");
    // All or nothing: a refused snapshot leaves bob's own world in place and sets no baseline.
    EXPECT_EQ(bob.gm->get_block_by_id("keep") == nullptr, read) << c.status;
    EXPECT_EQ(bob.team->_has_baseline, read);
  }
  // A chunk from anyone but the host is not looked at.
  bob.team->_on_message(1, "tc_snap_begin", {{"total", 1}});
  // The beginning came from the host, so a transfer is open, and the sender, 3 in place of 1, is
  // the sole reason to pass the chunk over.
  bob.team->_on_message(3, "tc_snap_chunk", {{"i", 0}, {"text", world}});
  EXPECT_TRUE(bob.team->_snap_parts.isEmpty());
  // Undone by hand as it was set by hand, before the Studio is torn down.
  bob.team->_role.clear();
}

TEST_F(TeamTest, BigChangesTravelInPiecesUnderTheTransportsLimit) {
  TeamStudio& ann = studio("ann", true);
  TeamStudio& bob = studio("bob", true);
  const QString code = host(ann, {{"bob", "edit"}});
  ASSERT_FALSE(code.isEmpty());
  join(bob, code);
  ASSERT_TRUE(wait_status(bob, "World received. Role: edit."));
  Seen at_ann(ann.net, {"tc_blocks"});
  // 1200 names of 2000 letters are 2.4 million characters. The script below, of 1,126,400, is
  // already too large for one message, so the names alone need at least three.
  const QString long_name(2000, 'n');
  for (int i = 0; i < 1200; ++i)
    bob.gm->add_block_from_metadata(QVariantMap{{"id", QStringLiteral("N%1").arg(i)}, {"type", "Cube"}, {"name", long_name}});
  ASSERT_TRUE(zvtest::wait_until([&] { return ann.gm->block_count() == 1200; }, 15000)) << ann.gm->block_count();
  EXPECT_GE(at_ann.lines.size(), 3);

  // Components and scripts over the limit stay home, with one line.
  zvtest::ConsoleCapture console;
  QVariantList scripts;
  scripts << QVariantMap{{"Id", "S1"}, {"Name", "Big"}, {"Source", QString(1100 * 1024, 'x')}};
  // bob's own entities are handed back to him, so the script is the one difference.
  bob.gm->apply_entities_and_scripts(bob.gm->get_entities(), scripts);
  ASSERT_TRUE(zvtest::wait_until([&] { return console.has("too large to send"); }, 5000));
  EXPECT_TRUE(ann.gm->get_scripts().isEmpty());
}

TEST(TeamMarkers, APositionThatIsNotThreeNumbersIsTheOrigin) {
  // A list must have three entries and each must be a number. The text "2" is not converted, and
  // one bad entry discards the whole position, not just its own axis.
  const struct {
    QVariant pos;
    engine::vec3 at;
  } cases[] = {
      {QVariantList{1.0, 2.0, 3.0}, {1, 2, 3}},
      {QVariantList{1.0, 2.0}, {0, 0, 0}},
      {QVariantList{1.0, "2", 3.0}, {0, 0, 0}},
      {"1,2,3", {0, 0, 0}},
      {QVariant(), {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const TeamPlayer p = TeamPlayer::from_map({{"nick", "bob"}, {"pos", c.pos}});
    EXPECT_EQ(p.pos, c.at) << c.pos.toString().toStdString();
    // With no direction in the map, the marker looks along negative z.
    EXPECT_EQ(p.dir, engine::vec3(0, 0, -1));
  }
  // An empty nick is shown as "?", an empty role counts as edit, and "guest" is shown as view.
  EXPECT_EQ(team_players_line({TeamPlayer{"ann", "owner"}, TeamPlayer{"", ""}, TeamPlayer{"cat", "guest"}}),
            "In this session: ann (owner), ? (edit), cat (view)");
  // With nobody to name, the line is empty, without its opening words.
  EXPECT_EQ(team_players_line({}), "");
}

TEST(TeamMarkers, ANicksColourDoesNotDependOnTheProcess) {
  // Pinned: a hash seeded per process would give each Studio its own colour.
  const struct {
    const char* nick;
    double hue;
  } cases[] = {{"ann", 0.760}, {"bob", 0.244}};
  // Saturation and value are the same for both nicks, so the hue alone tells them apart. The
  // channels are compared closely, not exactly, as the pinned hues have three decimals.
  for (const auto& c : cases) {
    const engine::Color got = TeamCreate::marker_color(c.nick);
    const QColor expected = QColor::fromHsvF(float(c.hue), 0.68f, 0.92f);
    EXPECT_NEAR(got.r, expected.redF(), 1e-3) << c.nick;
    EXPECT_NEAR(got.g, expected.greenF(), 1e-3) << c.nick;
    EXPECT_NEAR(got.b, expected.blueF(), 1e-3) << c.nick;
  }
}

// The check sends what the edits door told, and a partner's change is told
// through the door as the partner's: named, and never sent back out.
class TeamListening : public ::testing::Test {
protected:
  void SetUp() override {
    // These tests need no web service and no sign-in: the partner's messages are handed to the
    // node directly.
    bob = std::make_unique<TeamStudio>(QStringLiteral("http://127.0.0.1:9"), true);
    for (const char* id : {"kept", "moved", "gone"}) add_block(bob->gm, id);
    bob->team->_role = "guest";
    // Taken after the blocks are added, so they count as known to the partner. Taken earlier, all
    // three would look like local changes to send.
    bob->team->_take_baseline();
    bob->team->_has_baseline = true;
    // Cleared last, so that what is heard afterwards comes from the test's own steps.
    bob->heard.clear();
  }
  void TearDown() override { bob.reset(); }
  // A partner's record of this block with x moved.
  QVariantMap moved_record(const QString& id, double x) {
    // Starts from the block's whole record, so x is the one thing that differs from what bob has.
    QVariantMap r = bob->gm->get_block_data(id);
    r["X"] = x;
    return r;
  }
  // What waits to be sent is noted in three ways: blocks by id, all blocks to be compared, and the
  // rows of entities and scripts.
  bool nothing_unsent() const {
    const TeamCreate::Unsent& u = bob->team->_unsent;
    return u.ids.isEmpty() && !u.all_blocks && !u.rows;
  }
  std::unique_ptr<TeamStudio> bob;
};

TEST_F(TeamListening, APartnersBlocksAreToldByIdAndLeaveNothingToSend) {
  QVariantMap fresh = moved_record("kept", 4.0);
  fresh["Id"] = "fresh";
  // One message that changes, adds and removes. "never" is the id of no block, so the report below
  // leaves it out.
  bob->team->_on_message(1, "tc_blocks",
                         {{"blocks", QVariantList{moved_record("moved", 8.0), fresh}}, {"ids", QVariantList{"gone", "never"}}});
  EXPECT_EQ(x_of(bob->gm, "moved"), 8.0);
  // The whole message makes a single report, so a listener refreshes once.
  ASSERT_EQ(bob->heard.size(), 1);
  const EditChange& c = bob->heard[0];
  EXPECT_TRUE(c.from_partner);
  EXPECT_EQ(c.changed, QStringList{"moved"});
  EXPECT_EQ(c.added, QStringList{"fresh"});
  EXPECT_EQ(c.removed, QStringList{"gone"});
  // Were this set, listeners would have to treat all blocks as changed, and the names would be of
  // no use.
  EXPECT_FALSE(c.all_of(EditChange::Blocks));
  EXPECT_TRUE(nothing_unsent());

  // A meta is told by the rows it changed; the baseline holds it.
  auto model = [](const char* id, const char* name) {
    return QVariantMap{{"Id", id}, {"Type", "Model"}, {"Name", name}, {"ParentId", ""}};
  };
  auto script = [](const char* id, const char* name) {
    return QVariantMap{{"Id", id}, {"Name", name}, {"Source", ""}, {"ParentId", ""}};
  };
  // The rows build on each other, as a meta holds the full lists. The second row has m under a new
  // name and lacks n, so m is changed and n removed. In the last, two entities share an id and the
  // change cannot be put in rows: nothing is named and all entities count as changed.
  const struct {
    const char* what;
    QVariantList entities, scripts;
    QStringList added, removed, changed;
    bool untold;
  } metas[] = {
      {"a model and a script come", {model("m", "m"), model("n", "n")}, {script("s", "Boot")}, {"m", "n", "s"}, {}, {}, false},
      {"one renamed, one gone", {model("m", "House")}, {script("s", "Boot")}, {}, {"n"}, {"m"}, false},
      {"the same again: no row", {model("m", "House")}, {script("s", "Boot")}, {}, {}, {}, false},
      {"a script goes", {model("m", "House")}, {}, {}, {"s"}, {}, false},
      {"an id twice", {model("m", "House"), model("m", "Twin")}, {}, {}, {}, {}, true},
  };
  for (const auto& m : metas) {
    SCOPED_TRACE(m.what);
    bob->heard.clear();
    bob->team->_on_message(1, "tc_world_meta", {{"entities", m.entities}, {"scripts", m.scripts}});
    // Even a meta that changes nothing is reported once, with its three lists empty.
    ASSERT_EQ(bob->heard.size(), 1);
    const EditChange& c = bob->heard[0];
    EXPECT_TRUE(c.from_partner);
    EXPECT_EQ(c.added, m.added);
    EXPECT_EQ(c.removed, m.removed);
    EXPECT_EQ(c.changed, m.changed);
    EXPECT_EQ(c.all_of(EditChange::Entities), m.untold);
    EXPECT_TRUE(nothing_unsent());
    // The baseline matches what bob now holds, so the next check finds no difference in the rows
    // and does not send the partner's own meta back.
    EXPECT_EQ(bob->team->_rows_hash(bob->gm), bob->team->_baseline.rows_hash);
  }
}

TEST_F(TeamListening, LocalChangesWaitForTheCheckNamedWhenTheDoorNamesThem) {
  // Through the door: the ids it named.
  ASSERT_TRUE(bob->edits->set_field({"kept"}, BlockRecord::Color, QStringLiteral("#FF0000")));
  // The door named the block, so this one id is noted and the others need no comparing.
  EXPECT_EQ(bob->team->_unsent.ids, QSet<QString>{"kept"});
  EXPECT_FALSE(bob->team->_unsent.all_blocks);
  QVariantList changed, removed;
  // Run by hand in place of the check: it compares the named blocks with the baseline and sorts
  // them into changed and removed.
  bob->team->_told_blocks(bob->gm, bob->team->_unsent.ids, &changed, &removed);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0].toMap().value("Id"), "kept");
  EXPECT_TRUE(removed.isEmpty());
  // Sent once: the baseline took it.
  changed.clear();
  // The same id again gives nothing, since the first call stored the new state. Without that, each
  // check would send the block anew.
  bob->team->_told_blocks(bob->gm, {"kept"}, &changed, &removed);
  EXPECT_TRUE(changed.isEmpty());

  // Below the door (a drag, an undo): the model's notice, all blocks to compare.
  bob->team->_unsent = {};
  // Goes to the world model without passing the door. Its notice gives no id the node could keep,
  // so finding the moved block takes a comparison of them all.
  bob->gm->update_block_property(bob->gm->get_block_by_id("moved"), "x", 3.0);
  EXPECT_TRUE(bob->team->_unsent.all_blocks);
  // A removal the door named, and an id that names no block.
  bob->team->_unsent = {};
  ASSERT_TRUE(bob->edits->remove_block("gone"));
  // "gone" is in the baseline but no longer in the world, so it is a removal. "nothing" is in
  // neither and lands in neither list.
  bob->team->_told_blocks(bob->gm, {"gone", "nothing"}, &changed, &removed);
  EXPECT_EQ(removed, QVariantList{"gone"});

  // Scripts and models: the rows go in the meta.
  bob->team->_unsent = {};
  bob->gm->add_script("S", QString());
  EXPECT_TRUE(bob->team->_unsent.rows);
  // The hashes differ until a meta is sent, which is how the check knows there are rows to send.
  EXPECT_NE(bob->team->_rows_hash(bob->gm), bob->team->_baseline.rows_hash);
}
