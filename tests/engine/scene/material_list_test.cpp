/*
 * Checks which shared pointers a MaterialList holds after it is resized, copied, assigned and
 * moved. Both tests fill a list from a vector of separately allocated materials and keep that
 * vector beside it, so pointer equality tells which material sits in a slot and use counts tell
 * whether a dropped slot released its own.
 */
#include "engine/scene/material_list.h"
#include "engine/scene/standard_material.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

std::vector<MaterialPtr> some_materials(int n) {
  std::vector<MaterialPtr> out;
  for (int i = 0; i < n; ++i) out.push_back(std::make_shared<StandardMaterial>());
  return out;
}

MaterialList filled(const std::vector<MaterialPtr>& materials) {
  MaterialList list;
  list.resize(materials.size());
  for (size_t i = 0; i < materials.size(); ++i) list[i] = materials[i];
  return list;
}

}  // namespace

// Across the inline first slot and the rest: kept surfaces keep their
// material, new ones are empty, dropped ones let theirs go.
TEST(MaterialListTest, ResizeKeepsTheSurfacesThatStay) {
  const struct {
    int from, to;
  } cases[] = {{0, 1}, {0, 3}, {1, 3}, {3, 1}, {3, 2}, {4, 0}, {1, 0}, {2, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const std::vector<MaterialPtr> mats = some_materials(c.from);
    MaterialList list = filled(mats);
    list.resize(size_t(c.to));
    ASSERT_EQ(list.size(), size_t(c.to));
    for (int i = 0; i < c.to; ++i) EXPECT_EQ(list[size_t(i)], i < c.from ? mats[size_t(i)] : nullptr) << i;
    // The vector holds one reference itself, so a count of 1 means the list has let go. For 3 -> 1
    // this looks at materials 1 and 2.
    for (int i = c.to; i < c.from; ++i) EXPECT_EQ(mats[size_t(i)].use_count(), 1) << i;
  }
}

TEST(MaterialListTest, ACopyIsItsOwn) {
  const std::vector<MaterialPtr> mats = some_materials(3);
  MaterialList list = filled(mats);
  MaterialList copy = list;
  const MaterialPtr other = std::make_shared<StandardMaterial>();
  copy[0] = other;
  // Slot 0 is the inline one and slot 2 lies in the rest, so sharing either part with the source
  // would show up in list.
  copy[2] = other;
  EXPECT_EQ(list[0], mats[0]);
  EXPECT_EQ(list[2], mats[2]);
  copy = list;
  EXPECT_EQ(copy[2], mats[2]);
  EXPECT_EQ((MaterialList{mats[1], nullptr}).size(), 2u);
  MaterialList moved = std::move(copy);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[2], mats[2]);
  EXPECT_TRUE(copy.empty());
  // One surface holding nothing is still one surface.
  MaterialList one;
  one.resize(1);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_FALSE(one.empty());
}
