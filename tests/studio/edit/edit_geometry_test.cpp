// Position, size and rotation through the edits door: a drag held across
// events, typed values on sets of ids, and what each announces.

#include "edits_fixture.h"
#include "engine/scene/mesh_node.h"

#include <functional>

namespace {

quint32 bits(std::initializer_list<BlockRecord::Field> fields) {
  quint32 b = 0;
  for (BlockRecord::Field f : fields) b |= 1u << f;
  return b;
}

}  // namespace

class GeometryEdits : public EditsFixture {
protected:
  void place(const QString& id, double x, double y, double z) {
    gm->add_block_from_metadata(QVariantMap{{"id", id}, {"x", x}, {"y", y}, {"z", z}, {"size_x", 1.0}, {"size_y", 1.0},
                                            {"size_z", 1.0}, {"rot_x", 0.0}, {"rot_y", 0.0}, {"rot_z", 0.0}});
  }
  engine::MeshNode* node(const QString& id) const { return gm->get_block_by_id(id); }
  const BlockRecord& rec(const QString& id) const { return *gm->block_record(node(id)); }
};

// The tools move the nodes while dragging; the release keeps them in the
// records. Each drag is one undo step, told once with the ids and the
// fields that moved, and one Ctrl+Z puts every block back.
TEST_F(GeometryEdits, DragIsOneStepToldWithItsIdsAndFields) {
  struct Case {
    const char* label;
    std::function<void(engine::MeshNode*)> drag;
    quint32 fields;
  };
  const Case cases[] = {
      {"move", [](engine::MeshNode* n) { n->set_position(n->position() + engine::vec3(2.0f, 0.0f, 0.0f)); },
       bits({BlockRecord::X})},
      {"resize",
       [](engine::MeshNode* n) {
         n->set_scale(engine::vec3(3.0f, 1.0f, 1.0f));
         n->set_position(n->position() + engine::vec3(1.0f, 0.0f, 0.0f));
       },
       bits({BlockRecord::X, BlockRecord::SizeX})},
      {"rotate", [](engine::MeshNode* n) { n->set_rotation(engine::vec3(0.0f, 0.5f, 0.0f)); }, bits({BlockRecord::RotY})},
  };
  place("a", 0.0, 0.5, 0.0);
  place("b", 4.0, 0.5, 0.0);
  place("still", 8.0, 0.5, 0.0);
  // Each case starts where the undo of the one before left the blocks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UndoHistory::clear();
    heard.clear();

    ASSERT_TRUE(edits->open_step(QString::fromLatin1(c.label)));
    c.drag(node("a"));
    c.drag(node("b"));
    EXPECT_TRUE(heard.isEmpty()) << "nothing is told while the drag runs";
    edits->keep_transforms({node("a"), node("b"), node("still")});
    edits->close_step();

    EXPECT_EQ(UndoHistory::step_count(), 1);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].label, c.label);
    EXPECT_EQ(heard[0].changed, (QStringList{"a", "b"})) << "a block the drag left in place is not told";
    EXPECT_EQ(heard[0].fields, c.fields);
    EXPECT_FALSE(heard[0].all_of(EditChange::Blocks));

    undo->undo_last();
    EXPECT_DOUBLE_EQ(rec("a").x, 0.0);
    EXPECT_DOUBLE_EQ(rec("b").x, 4.0);
    EXPECT_DOUBLE_EQ(rec("b").size_x.toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(rec("b").rot_y.toDouble(), 0.0);
    EXPECT_FLOAT_EQ(node("b")->position().x, 4.0f);
  }
}

// A typed coordinate moves a group by one offset: the primary block lands on
// the value and the others keep their places around it.
// While a drag runs the door tells where its blocks' nodes are, apart from
// its announcements: the ids and fields moved so far in the step, a block
// dragged back to its start included; the records, revisions and undo
// history stay as they were until the release.
TEST_F(GeometryEdits, ADragsProgressNamesWhatMovedAndWritesNothing) {
  QList<EditChange> moving;
  QObject::connect(edits.get(), &Edits::moving, [&](const EditChange& c) { moving.append(c); });
  place("a", 0.0, 0.5, 0.0);
  place("b", 4.0, 0.5, 0.0);
  place("odd", 0.1, 0.3, 0.7);  // doubles its node holds as floats
  const qint64 revision = gm->blocks_revision();

  ASSERT_TRUE(edits->open_step(QStringLiteral("move")));
  node("a")->set_position(engine::vec3(2.0f, 0.5f, 0.0f));
  edits->tell_moving({node("a"), node("odd")});
  node("b")->set_position(engine::vec3(4.0f, 0.5f, 3.0f));
  edits->tell_moving({node("b")});
  node("a")->set_position(engine::vec3(0.0f, 0.5f, 0.0f));
  edits->tell_moving({node("a"), node("b")});
  const struct {
    QStringList ids;
    quint32 fields;
  } want[] = {{{"a"}, bits({BlockRecord::X})},
              {{"a", "b"}, bits({BlockRecord::X, BlockRecord::Z})},
              {{"a", "b"}, bits({BlockRecord::X, BlockRecord::Z})}};
  ASSERT_EQ(moving.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(moving[i].changed, want[i].ids) << i;
    EXPECT_EQ(moving[i].fields, want[i].fields) << i;
    EXPECT_EQ(moving[i].label, "move") << i;
  }
  EXPECT_TRUE(heard.isEmpty());
  EXPECT_DOUBLE_EQ(rec("b").z, 0.0);
  EXPECT_EQ(gm->blocks_revision(), revision);
  edits->keep_transforms({node("a"), node("b")});
  edits->close_step();
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].changed, QStringList{"b"});
  EXPECT_EQ(UndoHistory::step_count(), 1);

  // Outside a step each call stands alone; a block that did not move tells nothing.
  moving.clear();
  node("odd")->set_position(engine::vec3(0.1f, 2.0f, 0.7f));
  edits->tell_moving({node("odd"), node("a")});
  ASSERT_EQ(moving.size(), 1);
  EXPECT_EQ(moving[0].changed, QStringList{"odd"});
  EXPECT_EQ(moving[0].fields, bits({BlockRecord::Y}));
  edits->tell_moving({node("a")});
  EXPECT_EQ(moving.size(), 1);
  EXPECT_EQ(UndoHistory::step_count(), 1);
}

TEST_F(GeometryEdits, TypedCoordinateMovesTheGroupByOneOffset) {
  place("a", 0.0, 0.5, 0.0);
  place("b", 3.0, 0.5, 1.0);
  place("c", 9.0, 0.5, 0.0);
  edits->selection().set("b", {"a", "b"});
  ASSERT_TRUE(edits->set_field({"a", "b"}, BlockRecord::X, 10.0));
  EXPECT_DOUBLE_EQ(rec("b").x, 10.0);
  EXPECT_DOUBLE_EQ(rec("a").x, 7.0);
  EXPECT_DOUBLE_EQ(rec("c").x, 9.0);
  EXPECT_FLOAT_EQ(node("a")->position().x, 7.0f);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].changed, (QStringList{"a", "b"}));
  EXPECT_EQ(heard[0].fields, bits({BlockRecord::X}));

  // One block lands on the value whatever the selection holds.
  heard.clear();
  ASSERT_TRUE(edits->set_field({"c"}, BlockRecord::Z, -2.5));
  EXPECT_DOUBLE_EQ(rec("c").z, -2.5);
  EXPECT_DOUBLE_EQ(rec("b").z, 1.0);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].fields, bits({BlockRecord::Z}));

  // Size and rotation are the value on every block.
  ASSERT_TRUE(edits->set_field({"a", "b"}, BlockRecord::SizeY, 2.0));
  ASSERT_TRUE(edits->set_field({"a", "b"}, BlockRecord::RotX, 0.25));
  for (const char* id : {"a", "b"}) {
    EXPECT_DOUBLE_EQ(rec(id).size_y.toDouble(), 2.0) << id;
    EXPECT_FLOAT_EQ(node(id)->scale().y, 2.0f) << id;
    EXPECT_DOUBLE_EQ(rec(id).rot_x.toDouble(), 0.25) << id;
  }
}

TEST_F(GeometryEdits, TypedGeometryWithOneBadIdWritesNothing) {
  place("a", 1.0, 0.5, 2.0);
  place("b", 3.0, 0.5, 4.0);
  gm->apply_entities_and_scripts({QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "m"}, {"ParentId", ""}}}, {});
  edits->selection().set("a", {"a", "b"});
  const QStringList refused[] = {{"a", "ghost"}, {"a", "b", ""}, {"b", "m"}, {"E:m", "a"}};
  const BlockRecord::Field fields[] = {BlockRecord::X, BlockRecord::SizeZ, BlockRecord::RotY};
  for (const QStringList& ids : refused) {
    for (BlockRecord::Field f : fields) {
      SCOPED_TRACE(ids.join(',').toStdString() + " " + BlockRecord::metadata_key(f).toStdString());
      EXPECT_FALSE(edits->set_field(ids, f, 6.0));
      EXPECT_DOUBLE_EQ(rec("a").x, 1.0);
      EXPECT_DOUBLE_EQ(rec("b").x, 3.0);
      EXPECT_DOUBLE_EQ(rec("a").size_z.toDouble(), 1.0);
      EXPECT_DOUBLE_EQ(rec("b").rot_y.toDouble(), 0.0);
    }
  }
  EXPECT_TRUE(heard.isEmpty());
}

TEST_F(GeometryEdits, HeldStepWithoutAWorldModelOpensNothing) {
  Edits none([] { return static_cast<GameMain*>(nullptr); }, Edits::Undo::of(undo));
  EXPECT_FALSE(none.open_step(QStringLiteral("move")));
  EXPECT_FALSE(none.step_open());
  none.close_step();
  EXPECT_FALSE(UndoHistory::has_pending());
}
