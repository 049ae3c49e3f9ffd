#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Node;

namespace {

// Records lifecycle calls in one shared log.
class Probe : public Node {
public:
  Probe(const QString& name, QStringList* log) : Node(name), _log(log) {}
  void enter_tree() override { _log->append(QStringLiteral("enter:") + name()); }
  void ready() override { _log->append(QStringLiteral("ready:") + name()); }
  void exit_tree() override { _log->append(QStringLiteral("exit:") + name()); }

private:
  QStringList* _log;
};

}  // namespace

TEST(Node, LifecycleOrderEnterTopDownReadyBottomUpExitChildrenFirst) {
  QStringList log;
  auto* a = new Probe("A", &log);
  auto* b = new Probe("B", &log);
  auto* c = new Probe("C", &log);
  a->add_child(b);
  b->add_child(c);
  EXPECT_TRUE(log.isEmpty());  // nothing happens outside the tree
  zvtest::tree().root()->add_child(a);
  EXPECT_EQ(log, (QStringList{"enter:A", "enter:B", "enter:C", "ready:C", "ready:B", "ready:A"}));
  log.clear();
  zvtest::tree().root()->remove_child(a);
  EXPECT_EQ(log, (QStringList{"exit:C", "exit:B", "exit:A"}));
  log.clear();
  zvtest::tree().root()->add_child(a);  // ready runs once per node
  EXPECT_EQ(log, (QStringList{"enter:A", "enter:B", "enter:C"}));
  zvtest::tree().root()->remove_child(a);
  delete a;
}

TEST(Node, PathsNamesAndSearch) {
  Node root("R");
  auto* a = new Node("A");
  auto* b = new Node("B");
  auto* b2 = new Node("B");
  root.add_child(a);
  a->add_child(b);
  a->add_child(b2);
  EXPECT_EQ(b2->name(), "B2");  // a clashing sibling name is made unique
  EXPECT_EQ(root.get_node("A/B"), b);
  EXPECT_EQ(b->get_node("../B2"), b2);
  EXPECT_EQ(b->get_node("/R/A"), a);
  EXPECT_EQ(root.get_node("A/Missing"), nullptr);
  EXPECT_EQ(root.find_child("B2"), b2);
  EXPECT_EQ(root.find_child("B2", false), nullptr);
  EXPECT_EQ(root.find_children("B*").size(), 2);
  EXPECT_EQ(b->get_path(), "/R/A/B");
}

TEST(Node, MoveReparentAndCycles) {
  Node root("R");
  auto* a = new Node("A");
  auto* b = new Node("B");
  auto* c = new Node("C");
  root.add_child(a);
  root.add_child(b);
  root.add_child(c);
  root.move_child(c, 0);
  EXPECT_EQ(root.child(0), c);
  EXPECT_EQ(c->get_index(), 0);
  EXPECT_EQ(a->get_index(), 1);
  b->reparent(a);
  EXPECT_EQ(b->parent_node(), a);
  EXPECT_EQ(root.child_count(), 2);
  a->reparent(b);  // would make a cycle: refused
  EXPECT_EQ(a->parent_node(), &root);
}

TEST(Node, MetaAndWeakReferences) {
  Node n("N");
  auto* other = new Node("O");
  n.set_meta("id", QStringLiteral("b_1"));
  n.set_meta("ref", QVariant::fromValue(engine::NodeRef(other)));
  EXPECT_EQ(n.get_meta("id").toString(), "b_1");
  EXPECT_EQ(n.get_meta("nope", 7).toInt(), 7);
  EXPECT_TRUE(n.has_meta("id"));
  n.remove_meta("id");
  EXPECT_FALSE(n.has_meta("id"));
  delete other;
  EXPECT_TRUE(n.get_meta("ref").value<engine::NodeRef>().isNull());
}

// Keys set, replaced and removed in no particular order read back as a map
// holding the same would, after every step.
TEST(Node, MetaKeepsEveryKeyThroughSetsReplacementsAndRemovals) {
  Node n("N");
  QVariantMap model;
  const QStringList keys{"type", "id", "anchored", "color", "zz", "a", "name", "transparency"};
  for (int step = 0; step < 64; ++step) {
    const QString& key = keys[(step * 5 + step / 8) % keys.size()];
    const QVariant value = step % 7 == 3 ? QVariant() : QVariant(step % 3 == 0 ? QVariant(step) : QVariant(QString::number(step)));
    n.set_meta(key, value);
    if (value.isValid()) model.insert(key, value);
    else model.remove(key);
    if (step % 11 == 5) {
      n.remove_meta(keys[step % keys.size()]);
      model.remove(keys[step % keys.size()]);
    }
    ASSERT_EQ(n.meta(), model) << "step " << step;
    for (const QString& k : keys) {
      EXPECT_EQ(n.has_meta(k), model.contains(k)) << k.toStdString() << " at step " << step;
      EXPECT_EQ(n.get_meta(k, "none"), model.value(k, "none")) << k.toStdString() << " at step " << step;
    }
  }
}

namespace {
// Equal keys, each of the same type and value (a double to the bit, so 0 and -0 differ).
void expect_same_meta(const QVariantMap& got, const QVariantMap& want, int step) {
  ASSERT_EQ(got.keys(), want.keys()) << "step " << step;
  for (auto it = want.cbegin(); it != want.cend(); ++it) {
    const QVariant& g = got.value(it.key());
    EXPECT_EQ(g.metaType(), it.value().metaType()) << it.key().toStdString() << " at step " << step;
    if (it.value().typeId() == QMetaType::Double)
      EXPECT_EQ(std::signbit(g.toDouble()), std::signbit(it.value().toDouble())) << it.key().toStdString();
    EXPECT_EQ(g, it.value()) << it.key().toStdString() << " at step " << step;
  }
}
}  // namespace

// Nodes sharing a table of keys read them as their own. One node's writes
// (equal values of another type among them), removals and a new table leave
// the others as they were.
TEST(Node, SharedMetaReadsAsOwnAndChangesApart) {
  const QVariantMap common{{"anchored", true}, {"color", "#FFFFFF"}, {"transparency", 0.0}, {"type", "Cube"},
                           {"unset", QVariant()}};
  const engine::NodeMeta::TablePtr table = engine::NodeMeta::make_table(common);
  Node a("A"), b("B");
  for (Node* n : {&a, &b}) {
    n->set_meta("name", "x");
    n->set_meta("type", "Wedge");
    n->share_meta(table);
  }
  QVariantMap model = common;
  model.remove("unset");
  model.insert("name", "x");
  const QVariantMap b_model = model;
  expect_same_meta(a.meta(), model, -1);
  EXPECT_EQ(a.get_meta("type").toString(), "Cube") << "the table's key wins over the node's own";
  EXPECT_FALSE(a.has_meta("unset"));
  // Asked with the table's own key texts (the storage it holds) or the node's,
  // the answers are the ones asked by text.
  for (auto it = common.cbegin(); it != common.cend(); ++it) {
    EXPECT_EQ(a.has_meta(it.key()), model.contains(it.key())) << it.key().toStdString();
    EXPECT_EQ(a.get_meta(it.key(), "none"), model.value(it.key(), "none")) << it.key().toStdString();
  }
  for (const QString& k : model.keys()) EXPECT_EQ(a.get_meta(k), model.value(k)) << k.toStdString();

  const QStringList keys{"anchored", "color", "transparency", "type", "name", "zz"};
  const QVariantList values{QVariant(true), QVariant(1), QVariant(-0.0), QVariant(0.0), QVariant("#FFFFFF"),
                            QVariant(),     QVariant("Cube"), QVariant(7)};
  for (int step = 0; step < 48; ++step) {
    const QString& key = keys[(step * 5 + step / 6) % keys.size()];
    const QVariant& value = values[(step * 3 + step / 8) % values.size()];
    const quint32 before = a.meta_revision();
    a.set_meta(key, value);
    EXPECT_GT(a.meta_revision(), before);
    if (value.isValid()) model.insert(key, value);
    else model.remove(key);
    expect_same_meta(a.meta(), model, step);
    for (const QString& k : keys) {
      EXPECT_EQ(a.has_meta(k), model.contains(k)) << k.toStdString() << " at step " << step;
      EXPECT_EQ(a.get_meta(k, "none").metaType(), model.value(k, "none").metaType()) << k.toStdString();
    }
    if (step == 24) {
      // Sharing again: the new table's keys replace the node's own.
      const QVariantMap again{{"color", "#000000"}, {"zz", false}};
      a.share_meta(engine::NodeMeta::make_table(again));
      for (auto it = again.cbegin(); it != again.cend(); ++it) model.insert(it.key(), it.value());
      expect_same_meta(a.meta(), model, step);
    }
  }
  expect_same_meta(b.meta(), b_model, 48);

  // Emptied and filled again.
  for (const QString& k : a.meta().keys()) a.remove_meta(k);
  EXPECT_TRUE(a.meta().isEmpty());
  EXPECT_FALSE(a.has_meta("type"));
  a.set_meta("type", "Wedge");
  expect_same_meta(a.meta(), QVariantMap{{"type", "Wedge"}}, 49);
  expect_same_meta(b.meta(), b_model, 49);
}

// A node still sharing a table takes another: the new table's keys win, the
// node's own stay, and the old table's keys the new one lacks stay as own.
TEST(Node, SharingAgainKeepsWhatTheNewTableLacks) {
  const QVariantMap first{{"color", "#FFFFFF"}, {"single", true}, {"type", "Cube"}};
  struct Row {
    const char* what;
    QVariantMap next;
  } rows[] = {
      {"same keys", {{"color", "#000000"}, {"single", false}, {"type", "Wedge"}}},
      {"more keys", {{"color", "#000000"}, {"single", true}, {"type", "Cube"}, {"zz", 1}}},
      {"fewer keys", {{"color", "#000000"}, {"type", "Wedge"}}},
      {"no keys", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Node a("A"), b("B");
    const engine::NodeMeta::TablePtr table = engine::NodeMeta::make_table(first);
    for (Node* n : {&a, &b}) {
      n->set_meta("name", "x");
      n->share_meta(table);
    }
    a.share_meta(engine::NodeMeta::make_table(row.next));
    QVariantMap model = first;
    model.insert("name", "x");
    for (auto it = row.next.cbegin(); it != row.next.cend(); ++it) model.insert(it.key(), it.value());
    expect_same_meta(a.meta(), model, 0);
    // Written after, a key of either table stays this node's.
    a.set_meta("color", "#123456");
    a.set_meta("single", QVariant());
    model.insert("color", "#123456");
    model.remove("single");
    expect_same_meta(a.meta(), model, 1);
    expect_same_meta(b.meta(), QVariantMap{{"color", "#FFFFFF"}, {"single", true}, {"type", "Cube"}, {"name", "x"}}, 1);
  }
}

// A node whose only keys are a table's: the first write of each kind (a table
// key changed, one removed, a new key) leaves the others as they were.
TEST(Node, SharedMetaWithNoKeysOfItsOwn) {
  const QVariantMap common{{"color", "#FFFFFF"}, {"type", "Cube"}};
  const engine::NodeMeta::TablePtr table = engine::NodeMeta::make_table(common);
  struct Row {
    const char* key;
    QVariant value;
  } rows[] = {{"color", "#000000"}, {"type", QVariant()}, {"name", "x"}, {"color", "#FFFFFF"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    Node a("A");
    a.share_meta(table);
    expect_same_meta(a.meta(), common, 0);
    a.set_meta(row.key, row.value);
    QVariantMap model = common;
    if (row.value.isValid()) model.insert(row.key, row.value);
    else model.remove(row.key);
    expect_same_meta(a.meta(), model, 1);
    for (const QString& k : {QStringLiteral("color"), QStringLiteral("type"), QStringLiteral("name")})
      EXPECT_EQ(a.get_meta(k, "none"), model.value(k, "none")) << k.toStdString();
    for (const QString& k : model.keys()) a.remove_meta(k);
    EXPECT_TRUE(a.meta().isEmpty());
  }
}

TEST(Node, QueueFreeStaysVisibleUntilEndOfFrame) {
  auto& tree = zvtest::tree();
  auto* n = new Node("Doomed");
  tree.root()->add_child(n);
  QPointer<Node> weak(n);
  n->add_to_group("g");
  n->queue_free();
  EXPECT_TRUE(n->is_queued_for_deletion());
  EXPECT_EQ(tree.root()->find_child("Doomed", false), n);
  EXPECT_EQ(tree.get_nodes_in_group("g").size(), 1);
  bool seen_in_deferred = false;
  tree.call_deferred([&] { seen_in_deferred = tree.root()->find_child("Doomed", false) != nullptr; });
  zvtest::pump_frames(1);
  EXPECT_TRUE(seen_in_deferred);  // deferred calls run before frees
  EXPECT_TRUE(weak.isNull());
  EXPECT_TRUE(tree.get_nodes_in_group("g").isEmpty());
}

TEST(Node, DeletingParentFreesChildrenAndLeavesParent) {
  Node root("R");
  auto* a = new Node("A");
  QPointer<Node> child = new Node("C");
  a->add_child(child);
  root.add_child(a);
  delete a;
  EXPECT_EQ(root.child_count(), 0);
  EXPECT_TRUE(child.isNull());
}

TEST(Node, ManySiblingsKeepUniqueNamesAndFastLookups) {
  Node root("R");
  for (int i = 0; i < 3000; ++i) root.add_child(new Node("Part"));
  EXPECT_EQ(root.child(0)->name(), "Part");
  EXPECT_EQ(root.child(1)->name(), "Part2");
  EXPECT_EQ(root.child(2999)->name(), "Part3000");
  EXPECT_EQ(root.get_node("Part1500"), root.child(1499));
  // A freed name is found free again, and renames keep the index right.
  Node* n = root.child(10);
  n->set_name("Other");
  EXPECT_EQ(root.find_child("Other", false), n);
  EXPECT_EQ(root.find_child("Part11", false), nullptr);
  root.child(11)->setObjectName("Sneaky");  // renamed behind the node's back
  EXPECT_EQ(root.find_child("Sneaky", false), root.child(11));
  auto* again = new Node("Part11");
  root.add_child(again);
  EXPECT_EQ(again->name(), "Part11");
}

// Few children are searched in order and many through an index: lookups, unique
// names and renames hold while the count grows past the switch and shrinks back.
TEST(Node, SiblingLookupsHoldAcrossFewAndManyChildren) {
  Node root("R");
  for (int count : {1, 15, 16, 17, 40, 16, 15, 2, 20}) {
    while (root.child_count() < count) root.add_child(new Node("Part"));
    while (root.child_count() > count) delete root.child(-1);
    QSet<QString> names;
    for (Node* c : root.children()) {
      EXPECT_EQ(root.find_child(c->name(), false), c) << count << " children, " << c->name().toStdString();
      names.insert(c->name());
    }
    EXPECT_EQ(names.size(), count) << "names stay unique with " << count << " children";
    Node* last = root.child(-1);
    last->setObjectName("Renamed");  // behind the node's back
    EXPECT_EQ(root.find_child("Renamed", false), last) << count;
    last->set_name("Part");
    EXPECT_EQ(root.find_child(last->name(), false), last) << count;
    EXPECT_EQ(root.find_child("Renamed", false), nullptr) << count;
  }
}

// The index of many children stays right through frees, renames (also behind
// the node's back, then freed), moves out and back and new children, in an
// order no test would pick by hand; checked against a search in order.
TEST(Node, ManySiblingsThroughFreesRenamesAndAddsInAnyOrder) {
  Node root("R");
  Node elsewhere("E");
  for (int i = 0; i < 400; ++i) root.add_child(new Node(i % 2 ? "Part" : "X"));
  quint32 r = 12345;
  auto next = [&r](int n) {
    r = r * 1103515245u + 12345u;
    return int((r >> 8) % quint32(n));
  };
  auto name = [&next] { return next(3) == 0 ? QStringLiteral("Part") : QStringLiteral("X%1").arg(next(60)); };
  for (int step = 0; step < 4000; ++step) {
    Node* c = root.child(next(root.child_count()));
    switch (next(5)) {
      case 0: delete c; break;
      case 1: c->set_name(name()); break;
      case 2: root.add_child(new Node(name())); break;
      case 3:
        elsewhere.add_child(c);
        root.add_child_at(c, next(root.child_count() + 1));
        break;
      default:
        c->setObjectName(QStringLiteral("Gone%1").arg(step));
        if (next(2)) delete c;
        break;
    }
    if (root.child_count() < 100) root.add_child(new Node(name()));
    if (step % 250 != 0) continue;
    QHash<QString, Node*> seen;
    for (Node* k : root.children()) {
      EXPECT_FALSE(seen.contains(k->name())) << k->name().toStdString() << " twice at step " << step;
      seen.insert(k->name(), k);
    }
    for (int i = 0; i < 60; ++i) {
      const QString n = QStringLiteral("X%1").arg(i);
      EXPECT_EQ(root.find_child(n, false), seen.value(n, nullptr)) << n.toStdString() << " at step " << step;
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
      EXPECT_EQ(root.get_node(it.key()), it.value()) << it.key().toStdString() << " at step " << step;
  }
}

TEST(Node, ChildNamesRevisionMovesWithEveryNewChildAndEveryRename) {
  Node root("R");
  auto* a = new Node("A");
  auto* grandchild = new Node("G");
  quint64 seen = root.child_names_revision();
  auto changed = [&] {
    const bool moved = root.child_names_revision() != seen;
    seen = root.child_names_revision();
    return moved;
  };
  root.add_child(a);
  EXPECT_TRUE(changed()) << "add";
  a->set_name("B");
  EXPECT_TRUE(changed()) << "rename";
  a->setObjectName("C");
  EXPECT_TRUE(changed()) << "rename behind the node's back";
  a->add_child(grandchild);
  grandchild->set_name("H");
  EXPECT_FALSE(changed()) << "below a child";
  root.remove_child(a);
  a->set_name("D");
  EXPECT_FALSE(changed()) << "a child no more";
  delete a;
}
