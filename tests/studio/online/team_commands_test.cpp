// Every command that changes the world model, run on one Studio of a
// co-editing pair: the partner's world equals the sender's after the sender's
// next two change checks, from the host's side and from the guest's.

#include "team_fixture.h"

#include "engine/scene/mesh_node.h"

#include <functional>

namespace {

// Runs the program's frames until the task ends and returns its result. On a timeout the failure
// is recorded and an empty T returned, because the result of an unfinished task must not be taken.
// ASSERT_TRUE cannot be used here, as it needs a function returning void.
template <class T> T finish(engine::Task<T> t) {
  EXPECT_TRUE(zvtest::pump_until([&] { return t.done(); }, 240)) << "the task never ended";
  if (!t.done()) return T{};
  return t.await_resume();
}

// A null block or one without a record gives an empty string, so a failed add shows up as an empty
// id and not as a crash.
QString id_of(GameMain* gm, engine::MeshNode* b) {
  const BlockRecord* r = b ? gm->block_record(b) : nullptr;
  return r ? r->id : QString();
}

// Keying by Id makes the comparison independent of the order in which each side lists its blocks.
QMap<QString, QVariantMap> blocks_by_id(GameMain* gm) {
  QMap<QString, QVariantMap> out;
  for (const QVariant& v : gm->get_all_blocks_data()) out.insert(v.toMap().value("Id").toString(), v.toMap());
  return out;
}

// "" when both worlds hold the same blocks, entities, scripts, sky and hour;
// else what differs first.
QString difference(TeamStudio& a, TeamStudio& b) {
  const QMap<QString, QVariantMap> ab = blocks_by_id(a.gm), bb = blocks_by_id(b.gm);
  // The ids are compared first. The loop below walks a's blocks alone, so a block that exists only
  // in b would otherwise go unnoticed.
  if (ab.keys() != bb.keys())
    return QStringLiteral("block ids: %1 / %2").arg(ab.keys().join(','), bb.keys().join(','));
  for (auto it = ab.cbegin(); it != ab.cend(); ++it) {
    if (it.value() != bb.value(it.key()))
      return QStringLiteral("block %1: %2 / %3")
          .arg(it.key(), QString::fromUtf8(engine::Json::write(it.value())),
               QString::fromUtf8(engine::Json::write(bb.value(it.key()))));
  }
  if (a.gm->entities_data() != b.gm->entities_data())
    return "entities: " + QString::fromUtf8(engine::Json::write(a.gm->entities_data())) + " / " +
           QString::fromUtf8(engine::Json::write(b.gm->entities_data()));
  if (a.gm->_duplicate_scripts() != b.gm->_duplicate_scripts()) return QStringLiteral("scripts");
  if (a.sky != b.sky) return QStringLiteral("sky");
  if (a.hour != b.hour) return QStringLiteral("hour %1 / %2").arg(a.hour).arg(b.hour);
  return QString();
}

// Names the cases give the objects they make, for the cases after them.
using Named = QMap<QString, QString>;

// run receives just the sending Studio, so a command cannot touch the partner's world directly.
// what is the name printed when it fails.
struct Command {
  const char* what;
  std::function<void(TeamStudio&, Named&)> run;
};

QVariantMap cube(double x, double y = 0.5) { return {{"type", "Cube"}, {"x", x}, {"y", y}, {"z", 0.0}}; }

QString add(GameMain* gm, const QVariantMap& record) { return id_of(gm, gm->add_block_from_metadata(record)); }

// The commands run in this order on one growing world and rely on each other through Named:
// "delete" removes what "duplicate" made, and "undo" needs the block from "paste". Moving or
// dropping an entry can leave later ones with an empty id.
std::vector<Command> commands() {
  return {
      {"add", [](TeamStudio& s, Named& n) { n["a"] = id_of(s.gm, s.gm->add_block("Cube", engine::vec3(1, 0.5, 0))); }},
      {"add a wedge", [](TeamStudio& s, Named& n) { n["b"] = id_of(s.gm, s.gm->add_block("Wedge", engine::vec3(3, 0.5, 0))); }},
      {"paste", [](TeamStudio& s, Named& n) {
         // The block clipboard pastes the copied record under a fresh id.
         QVariantMap r = s.gm->block_record(s.gm->get_block_by_id(n["a"]))->to_metadata();
         // Without its id the record is added as a new block. x is set to 6 to keep it apart from
         // the original at x = 1.
         r.remove("id");
         r["x"] = 6.0;
         n["pasted"] = add(s.gm, r);
       }},
      {"duplicate", [](TeamStudio& s, Named& n) { n["dup"] = id_of(s.gm, s.gm->duplicate_block(s.gm->get_block_by_id(n["a"]))); }},
      {"delete", [](TeamStudio& s, Named& n) { s.gm->remove_block(s.gm->get_block_by_id(n["dup"])); }},
      {"move", [](TeamStudio& s, Named& n) {
         // As the move tool leaves it: the node moved, then kept.
         engine::MeshNode* b = s.gm->get_block_by_id(n["pasted"]);
         // Setting the position changes the scene node; save_block_to_json() then takes it into
         // the block's record, the data the comparison reads.
         b->set_position(engine::vec3(6, 2, 1));
         s.gm->save_block_to_json(b);
       }},
      {"property", [](TeamStudio& s, Named& n) { s.gm->update_block_property(s.gm->get_block_by_id(n["a"]), "color", "#3355AA"); }},
      {"size property", [](TeamStudio& s, Named& n) { s.gm->update_block_property(s.gm->get_block_by_id(n["b"]), "size_x", 2.5); }},
      {"rename", [](TeamStudio& s, Named& n) { s.gm->rename_block(s.gm->get_block_by_id(n["a"]), "Door"); }},
      {"group", [](TeamStudio& s, Named& n) { n["model"] = s.gm->group_blocks({n["a"], n["b"]}); }},
      {"rename a model", [](TeamStudio& s, Named& n) { s.gm->rename_entity(n["model"], "House"); }},
      {"add a light", [](TeamStudio& s, Named& n) { n["light"] = s.gm->add_entity("Light", "", n["a"]).value("Id").toString(); }},
      {"light property", [](TeamStudio& s, Named& n) { s.gm->update_light_property(n["light"], "Brightness", 3.0); }},
      {"asset attach", [](TeamStudio& s, Named& n) {
         // As the asset box attaches a sound: the component, then its asset.
         const QString sound = s.gm->add_entity("Sound", "", n["pasted"]).value("Id").toString();
         // The sound is created and changed before the next check, so the partner must end up with
         // the component and its asset together.
         s.gm->update_sound_property(sound, "AssetId", "zvasset://77");
       }},
      {"reparent", [](TeamStudio& s, Named& n) { s.gm->set_parent(n["pasted"], n["model"], "block"); }},
      {"ungroup", [](TeamStudio& s, Named& n) { s.gm->ungroup_entity(n["model"]); }},
      {"copy and paste a model", [](TeamStudio& s, Named& n) {
         // b is put into a folder first, because the clipboard calls here work on an entity and
         // not on a plain block.
         const QString m = s.gm->group_to_folder(n["b"]);
         s.gm->copy_entity_to_clipboard(m);
         n["folder copy"] = s.gm->paste_entity_from_clipboard();
       }},
      {"duplicate a model", [](TeamStudio& s, Named& n) { n["folder dup"] = s.gm->duplicate_entity(n["folder copy"], true); }},
      {"delete a model", [](TeamStudio& s, Named& n) { s.gm->delete_entity(n["folder dup"]); }},
      {"union", [](TeamStudio& s, Named& n) {
         const QString c = add(s.gm, cube(10));
         const QString d = add(s.gm, cube(10.5));
         // The union is a task that ends some frames later, so finish() waits for it. Its id is
         // kept for "separate".
         n["sculpture"] = finish(s.gm->sculpt_union_selected({c, d})).value("id").toString();
       }},
      {"negate", [](TeamStudio& s, Named& n) { n["hole"] = add(s.gm, cube(12)); s.gm->sculpt_negate_selected({n["hole"]}); }},
      {"separate", [](TeamStudio& s, Named& n) { s.gm->sculpt_separate_selected({n["sculpture"]}); }},
      {"curve build", [](TeamStudio& s, Named& n) {
         // As the curve maker builds a series: copies turned about a pivot, one bulk sync.
         s.gm->begin_bulk_sync();
         for (int k = 1; k <= 3; ++k) {
           // Each copy is taken from b itself, which stays where it is, so the turns do not add up
           // from copy to copy: they are 0.3, 0.6 and 0.9.
           const QString copy = id_of(s.gm, s.gm->duplicate_block(s.gm->get_block_by_id(n["b"]), true));
           s.gm->rotate_block_around_pivot(copy, engine::vec3(0, 0, 0), 0.3 * k);
         }
         s.gm->end_bulk_sync();
       }},
      {"model import", [](TeamStudio& s, Named&) {
         const QVariantMap tree{{"Type", "Model"},
                                {"Name", "Crate"},
                                {"blocks", QVariantList{cube(0), cube(1)}}};
         // An import that did nothing would leave both worlds equal and pass the comparison, so
         // its result is checked here.
         EXPECT_FALSE(finish(s.gm->import_model_data(tree, glm::dvec3(20, 0.5, 0))).isEmpty());
       }},
      {"script add", [](TeamStudio& s, Named& n) { n["script"] = s.gm->add_script("Spin", n["a"], "print(1)").value("Id").toString(); }},
      {"script edit", [](TeamStudio& s, Named& n) { s.gm->update_script(n["script"], {{"Source", "print(2)"}}); }},
      {"script rename", [](TeamStudio& s, Named& n) { s.gm->rename_script(n["script"], "Turn"); }},
      {"script delete", [](TeamStudio& s, Named& n) { s.gm->remove_script(n["script"]); }},
      {"undo", [](TeamStudio& s, Named& n) {
         // An undo step restores the world as it stood before the edit.
         const QVariantMap before = s.gm->get_world_snapshot();
         // Both edits and the restore happen before the first change check. The sender is then
         // back at its earlier state, and the partner must still match it.
         s.gm->remove_block(s.gm->get_block_by_id(n["pasted"]));
         s.gm->rename_block(s.gm->get_block_by_id(n["a"]), "Gone");
         s.gm->restore_world_snapshot(before);
       }},
      {"redo", [](TeamStudio& s, Named& n) {
         const QVariantMap before = s.gm->get_world_snapshot();
         s.gm->rename_block(s.gm->get_block_by_id(n["a"]), "Again");
         const QVariantMap after = s.gm->get_world_snapshot();
         s.gm->restore_world_snapshot(before);
         // Going back and then forward again leaves the block named "Again", so unlike "undo" this
         // command ends with a real change to send.
         s.gm->restore_world_snapshot(after);
       }},
      {"lighting", [](TeamStudio& s, Named&) { s.set_hour(18.5); }},
      {"sky", [](TeamStudio& s, Named&) { s.set_sky({{"top_color", "#102030"}, {"horizon_color", "#405060"}}); }},
  };
}

}  // namespace

class TeamCommands : public TeamTest {
protected:
  // Every command on `from`; a failure names the command and what differs.
  void run_table(bool from_host) {
    TeamStudio& ann = studio("ann", true);
    TeamStudio& bob = studio("bob", true);
    // bob is given the "edit" role because the second test sends his changes to the host.
    const QString code = host(ann, {{"bob", "edit"}});
    ASSERT_FALSE(code.isEmpty());
    join(bob, code);
    // The guest must hold the host's world before the first command; otherwise the comparison
    // would mix the initial transfer with the changes under test.
    ASSERT_TRUE(wait_status(bob, "World received. Role: edit."));
    // Only the checks this test runs: the timers would blur "within two checks".
    ann.team->set_process(false);
    bob.team->set_process(false);
    TeamStudio& from = from_host ? ann : bob;
    TeamStudio& to = from_host ? bob : ann;
    // One map serves the whole table, so ids stored by one command reach the later ones.
    Named named;
    for (const Command& c : commands()) {
      SCOPED_TRACE(c.what);
      c.run(from, named);
      for (int check = 0; check < 2; ++check) {
        // One frame passes before each check, so work a command put off to the next frame can
        // still be seen by it.
        zvtest::pump_frames(1);
        // Only the sender looks for changes. The partner just receives, so a match cannot come
        // from changes sent the other way.
        from.team->_change_check();
      }
      // Only the transport is waited for now; no check runs meanwhile.
      zvtest::wait_until([&] { return difference(from, to).isEmpty(); }, 4000);
      // Compares once more after the wait, so a failure prints what differs. The loop goes on
      // after a failure, and since the world is shared, later commands may then report the same
      // difference again.
      EXPECT_EQ(difference(from, to), "");
    }
  }
};

TEST_F(TeamCommands, EveryCommandOfTheHostReachesTheGuest) { run_table(true); }

// The same table is run with bob sending, so each edit starts at the guest and must arrive in the
// host's world.
TEST_F(TeamCommands, EveryCommandOfAGuestReachesTheHost) { run_table(false); }
