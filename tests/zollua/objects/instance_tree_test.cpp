/*
 * Tests how script objects move through the host's hierarchy: listing children, searching by name
 * or class, climbing to ancestors and building full names. The objects hold no tree of their own.
 * They ask the host at each step, so the tests change the host's records between calls and expect
 * the next call to see it. Later tests use links that loop, hosts that offer little or nothing,
 * and hosts that are gone, where each walk must still end with a usable answer.
 */
#include "object_util.h"
#include "test_hosts.h"

#include "zollua/objects/instance_ref.h"

#include <gtest/gtest.h>

using namespace zoltest;

namespace {

// The mock starts with Engine, which holds Light, and Model, which holds Part.
class InstanceTree : public ::testing::Test {
protected:
  // Must stay declared before `world`: members are initialised in this order and destroyed in
  // reverse, and `world` is built from the host's address.
  HierarchyMock host;
  ZolValue world = ZolLuaAPI::create_world_target(&host);
  // Gives the native interface behind the world value, for checks that no script method offers.
  InstanceBase* root() { return static_cast<InstanceBase*>(world.object()); }
};

}  // namespace

TEST_F(InstanceTree, WorldRootListsTopLevelAndFindsByNameAndRecursion) {
  EXPECT_EQ(names_in(colon(world, "GetChildren")), QStringList({"Engine", "Model"}));
  EXPECT_EQ(name_of(colon(world, "FindFirstChild", {txt("Engine")})), "Engine");
  EXPECT_EQ(name_of(get(world, "Engine")), "Engine");
  // Part lies under Model, and a search without the flag looks at direct children only.
  EXPECT_TRUE(colon(world, "FindFirstChild", {txt("Part")}).is_nil());
  EXPECT_EQ(name_of(colon(world, "FindFirstChild", {txt("Part"), ZolValue::boolean(true)})), "Part");
  // Only the boolean true turns recursion on.
  EXPECT_TRUE(colon(world, "FindFirstChild", {txt("Part"), ZolValue::integer(1)}).is_nil());
  EXPECT_TRUE(colon(world, "FindFirstChild", {txt("Part"), txt("true")}).is_nil());
  EXPECT_TRUE(colon(world, "FindFirstChild", {txt("Nope"), ZolValue::boolean(true)}).is_nil());
  // Dot form and the snake_case spelling answer the same.
  EXPECT_EQ(name_of(call(world, "find_first_child", {txt("Part"), ZolValue::boolean(true)})), "Part");
  EXPECT_EQ(names_in(call(world, "get_children")), QStringList({"Engine", "Model"}));
  EXPECT_EQ(get(world, "Name").to_qstring(), "World");
  EXPECT_EQ(get(world, "ClassName").to_qstring(), "World");
  // The root has no parent, and the name still reads as a field.
  EXPECT_TRUE(get(world, "Parent").is_nil());
}

TEST_F(InstanceTree, ObjectsMatchTheirRecordTypes) {
  ZolValue engine = get(world, "Engine");
  ZolValue model = get(world, "Model");
  ZolValue part = colon(model, "FindFirstChild", {txt("Part")});
  EXPECT_EQ(get(engine, "ClassName").to_qstring(), "Block");
  EXPECT_EQ(get(model, "ClassName").to_qstring(), "Model");
  // Without get_entity a light is a generic instance of class "Light"; the
  // block has no mover.
  ZolValue light = get(engine, "light");
  EXPECT_EQ(get(light, "ClassName").to_qstring(), "Light");
  EXPECT_TRUE(get(engine, "physicsmove").is_nil());
  EXPECT_EQ(name_of(get(part, "parent")), "Model");
  EXPECT_EQ(name_of(colon(part, "FindFirstAncestor", {txt("Model")})), "Model");
  // Class searches follow the class table and don't need the exact class: Model matches because it
  // is a PVInstance.
  EXPECT_EQ(name_of(colon(part, "FindFirstAncestorOfClass", {txt("PVInstance")})), "Model");
  // The root is not the parent of the top level.
  EXPECT_TRUE(colon(part, "FindFirstAncestor", {txt("World")}).is_nil());
  // The path starts at the top-level object. "World" is left out because climbing stops before the
  // root.
  EXPECT_EQ(call(part, "GetFullName").to_qstring(), "Model.Part");
  EXPECT_EQ(call(engine, "get_full_name").to_qstring(), "Engine");
  EXPECT_EQ(colon(world, "GetFullName").to_qstring(), "World");
  EXPECT_EQ(name_of(colon(world, "FindFirstChildOfClass", {txt("Model")})), "Model");
  // Engine is a Block, and a Block counts as a Part, so it matches before the object actually
  // named Part is considered.
  EXPECT_EQ(name_of(colon(world, "FindFirstChildWhichIsA", {txt("Part")})), "Engine");
  // Every read is a new object.
  EXPECT_NE(get(world, "Engine").object(), get(world, "Engine").object());
}

TEST_F(InstanceTree, IsAFollowsTheClassTable) {
  // The first name is the object's class, the second the one asked about. The relation runs one
  // way, from a class up to its bases, and the last row shows that case counts.
  struct Case {
    const char* cls;
    const char* question;
    bool expected;
  } cases[] = {
      {"Block", "Block", true},        {"Block", "Part", true},        {"Block", "BasePart", true},
      {"Block", "PVInstance", true},   {"Block", "Instance", true},    {"Block", "Model", false},
      {"Model", "PVInstance", true},   {"Model", "Part", false},       {"Script", "LuaSourceContainer", true},
      {"World", "World", true},        {"World", "PVInstance", false}, {"Folder", "Instance", true},
      {"Folder", "folder", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstanceBase::class_is_a(c.cls, c.question), c.expected) << c.cls << " " << c.question;
  }
  EXPECT_EQ(colon(get(world, "Engine"), "IsA", {txt("Part")}).as_bool(), true);
  EXPECT_EQ(call(world, "is_a", {txt("PVInstance")}).as_bool(), false);
}

TEST_F(InstanceTree, RecursiveSearchPrefersDirectChildrenThenEarlierSubtrees) {
  // Added first and placed inside Model, so neither the order of adding nor a plain depth-first
  // walk would explain the result: the direct child wins by being direct.
  host.add("deep", "Target", "Block", "model");
  host.add("direct", "Target", "Folder", "");
  ZolValue found = colon(world, "FindFirstChild", {txt("Target"), ZolValue::boolean(true)});
  EXPECT_EQ(get(found, "ClassName").to_qstring(), "Folder");

  // Among deeper ones the subtree of the earlier child wins: Model > A1 > Target
  // loses to Engine > Target.
  HierarchyMock h2;
  h2.add("a1", "A1", "Folder", "model");
  h2.add("a2", "Target", "Folder", "a1");
  // Added after the other Target, yet found first, because Engine comes before Model among the
  // root's children.
  h2.add("b", "Target", "Script", "engine");
  ZolValue w2 = ZolLuaAPI::create_world_target(&h2);
  EXPECT_EQ(get(colon(w2, "FindFirstChild", {txt("Target"), ZolValue::boolean(true)}), "ClassName").to_qstring(),
            "Script");
  // Descendants come depth first with each parent before its children, so Engine's whole subtree
  // is listed before Model.
  EXPECT_EQ(names_in(colon(w2, "GetDescendants")), QStringList({"Engine", "Light", "Target", "Model", "Part", "A1", "Target"}));
}

TEST_F(InstanceTree, ChildrenComeInHostOrderAndShadowFieldsNotMethods) {
  // A child named like a method, to see which of the two wins in a field read and which in a call.
  host.add("gc", "GetChildren", "Folder", "model");
  ZolValue model = get(world, "Model");
  // The field read finds the child; the method stays a method.
  EXPECT_EQ(get(get(model, "GetChildren"), "ClassName").to_qstring(), "Folder");
  EXPECT_TRUE(model.object()->zol_has_method("GetChildren"));
  EXPECT_EQ(names_in(colon(model, "GetChildren")), QStringList({"Part", "GetChildren"}));
}

TEST_F(InstanceTree, WaitSearchIsOneDirectLook) {
  EXPECT_FALSE(root()->zol_has_child("Late", false));
  // The timeout doesn't make this call wait: the child is missing now, so the answer is nil. The
  // same call succeeds once the host has the child.
  EXPECT_TRUE(colon(world, "WaitForChild", {txt("Late"), num(2)}).is_nil());
  host.add_late();
  EXPECT_TRUE(root()->zol_has_child("Late", false));
  EXPECT_EQ(name_of(colon(world, "WaitForChild", {txt("Late"), num(2)})), "Late");
  EXPECT_FALSE(root()->zol_has_child("Part", false));  // not recursive
  EXPECT_TRUE(root()->zol_has_child("Model", true));
  EXPECT_EQ(name_of(call(world, "wait_for_child_of_class", {txt("Model")})), "Model");
}

TEST_F(InstanceTree, LoopingParentLinksEndEveryWalk) {
  // model -> part -> model: a script wrote a block's parent.
  host.set_parent("model", "part");
  // Both are fetched by id, since Model now has Part as its parent and is no longer at the top
  // level.
  ZolValue part = ZolLuaAPI::create_instance_for_host(&host, "part");
  ZolValue model = ZolLuaAPI::create_instance_for_host(&host, "model");
  // Climbing from Part reaches Model, whose parent is Part again, and stops there. Each object
  // therefore appears once, and the name depends on where the walk began.
  EXPECT_EQ(call(part, "GetFullName").to_qstring(), "Model.Part");
  EXPECT_EQ(call(model, "GetFullName").to_qstring(), "Part.Model");
  EXPECT_TRUE(colon(part, "FindFirstAncestor", {txt("Nope")}).is_nil());
  // The starting object isn't listed among its own descendants, even though the loop leads back to
  // it.
  EXPECT_EQ(names_in(colon(model, "GetDescendants")), QStringList({"Part"}));
  // The search has to visit everything before it can answer nil, so this call would never return
  // if the loop weren't cut.
  EXPECT_TRUE(colon(model, "FindFirstChild", {txt("Nope"), ZolValue::boolean(true)}).is_nil());
  // A block that is its own parent.
  host.set_parent("engine", "engine");
  ZolValue engine = ZolLuaAPI::create_instance_for_host(&host, "engine");
  EXPECT_EQ(call(engine, "GetFullName").to_qstring(), "Engine");
  // Engine is now listed as its own child and must be skipped, while its real child Light still
  // appears.
  EXPECT_EQ(names_in(colon(engine, "GetDescendants")), QStringList({"Light"}));
}

TEST(InstanceTreeHosts, AHostOfferingNothingGivesEmptyResults) {
  WorldHost bare;
  // The world object can be made for any host; an ordinary instance needs a record, so the same
  // host gives nil for "engine" below.
  ZolValue world = ZolLuaAPI::create_world_target(&bare);
  EXPECT_TRUE(names_in(colon(world, "GetChildren")).isEmpty());
  EXPECT_TRUE(names_in(colon(world, "GetDescendants")).isEmpty());
  EXPECT_TRUE(colon(world, "FindFirstChild", {txt("Engine"), ZolValue::boolean(true)}).is_nil());
  EXPECT_TRUE(get(world, "Engine").is_nil());
  EXPECT_TRUE(ZolLuaAPI::create_instance_for_host(&bare, "engine").is_nil());
  EXPECT_EQ(colon(world, "GetFullName").to_qstring(), "World");
  // Binding without zollua_get_instance changes nothing.
  ZolValue block = ZolLuaAPI::create_block_target();
  ZolLuaAPI::bind_hierarchy(block, &bare, "engine");
  // The class stays "Instance" because there was no record to take a type from.
  EXPECT_EQ(get(block, "ClassName").to_qstring(), "Instance");
  EXPECT_TRUE(names_in(colon(block, "GetChildren")).isEmpty());
}

TEST(InstanceTreeHosts, WithoutChildListsTheRootIsEmptyAndObjectsOutliveTheirHost) {
  struct NoChildren : HierarchyMock {
    // nullopt means that the host doesn't offer child lists, which is not the same as an empty
    // list. The other operations still come from HierarchyMock.
    std::optional<QStringList> zollua_get_children(const QString&) override { return std::nullopt; }
  } host;
  ZolValue world = ZolLuaAPI::create_world_target(&host);
  EXPECT_TRUE(names_in(colon(world, "GetChildren")).isEmpty());
  ZolValue part = ZolLuaAPI::create_instance_for_host(&host, "part");
  // Parents are found from the object's own record, so climbing works where listing children does
  // not.
  EXPECT_EQ(name_of(get(part, "Parent")), "Model");

  ZolValue kept;
  {
    HierarchyMock gone;
    kept = ZolLuaAPI::create_instance_for_host(&gone, "part");
    // Checked while the host is alive, so the later results can be put down to its end.
    ASSERT_EQ(name_of(kept), "Part");
  }
  // Bound with the name it had; the tree reads as empty.
  EXPECT_EQ(call(kept, "GetFullName").to_qstring(), "Part");
  // A block without a parent object reads its record's parent id.
  EXPECT_TRUE(get(kept, "Parent").is_text());
  EXPECT_TRUE(names_in(colon(kept, "GetDescendants")).isEmpty());
}

TEST(InstanceTreeHosts, RecordsWithoutTypeBecomeNothingAndUnknownTypesGenericInstances) {
  HierarchyMock host;
  host.add("odd", "Odd", "", "");
  host.add("folder", "Stuff", "Folder", "");
  host.add("script", "Main", "Script", "engine");
  ZolValue world = ZolLuaAPI::create_world_target(&host);
  // "Odd" is left out for having no type, and "Main" because its parent is Engine and not the
  // root.
  EXPECT_EQ(names_in(colon(world, "GetChildren")), QStringList({"Engine", "Model", "Stuff"}));
  EXPECT_TRUE(ZolLuaAPI::create_instance_for_host(&host, "odd").is_nil());
  EXPECT_TRUE(ZolLuaAPI::create_instance_for_host(&host, "missing").is_nil());
  ZolValue script = ZolLuaAPI::create_instance_for_host(&host, "script");
  // The dynamic cast checks the native class: a script record gives the generic reference and not
  // an object of its own kind. Its class name still comes from the record, so IsA works.
  EXPECT_NE(dynamic_cast<InstanceRef*>(script.object()), nullptr);
  EXPECT_EQ(colon(script, "IsA", {txt("LuaSourceContainer")}).as_bool(), true);
  // A block lists whatever the host gives, in the host's order.
  host.add("sub", "Sub", "Block", "engine");
  EXPECT_EQ(names_in(colon(get(world, "Engine"), "GetChildren")), QStringList({"Light", "Main", "Sub"}));
}
