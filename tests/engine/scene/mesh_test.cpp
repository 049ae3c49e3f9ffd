/*
 * Builds small meshes from primitives and checks what creation filters out, what a translation
 * leaves alone, and what survives a trip through bytes or a file. The file tests save under a
 * temporary home and load the result again, comparing it with the mesh still in memory. Loading
 * also ties into textures: a file can hand back a texture that is already alive, as long as that
 * texture still shows the same picture.
 */
#include "engine/geometry/primitives.h"
#include "engine/scene/mesh.h"
#include "engine/scene/standard_material.h"
#include "support/test_util.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace engine;

TEST(Mesh, CreateDropsMalformedSurfaces) {
  Mesh::Surface good = Primitives::quad_surface(vec2(1));
  Mesh::Surface bad_index = good;
  // The two valid indices after 99 complete a triangle, so the count stays a multiple of three and
  // the out of range value is the only fault.
  bad_index.indices.push_back(99);
  bad_index.indices.push_back(0);
  bad_index.indices.push_back(1);
  Mesh::Surface bad_normals = good;
  // One normal fewer than positions, while the array is not empty.
  bad_normals.normals.pop_back();
  Mesh::Surface partial = good;
  // Leaves a last triangle with two corners.
  partial.indices.pop_back();
  auto m = Mesh::create({bad_index, good, bad_normals, partial});
  EXPECT_EQ(m->surface_count(), 1);
}

TEST(Mesh, TranslatedMovesVerticesAndBoundsOnly) {
  auto mat = StandardMaterial::create();
  auto m = Primitives::box(vec3(1), mat);
  auto t = m->translated(vec3(1, 2, 3));
  EXPECT_NE(t->id(), m->id());
  EXPECT_EQ(t->surface_material(0), mat);
  EXPECT_TRUE(is_equal_approx(t->aabb().center(), vec3(1, 2, 3)));
  EXPECT_TRUE(is_equal_approx(m->aabb().center(), vec3(0)));
  // A translation shifts positions only, so the triangles keep their vertex numbers.
  EXPECT_EQ(t->surface(0).indices, m->surface(0).indices);
}

TEST(Mesh, FileRoundTripKeepsGeometryAndMaterials) {
  auto red = StandardMaterial::create();
  red->set_albedo_color(Color(1, 0, 0, 0.5f));
  red->set_transparency(StandardMaterial::Transparency::Alpha);
  red->set_roughness(0.3f);
  red->set_meta("zv_texture_scale", 0.5);
  Image img(2, 2, Color(0, 1, 0, 1));
  red->set_albedo_texture(Texture::from_image(img));
  Mesh::Surface a = Primitives::box_surface(vec3(1));
  a.material = red;
  Mesh::Surface b = Primitives::quad_surface(vec2(1));
  // Only the second surface gets colours and only the first a material, so the file has to record
  // for each surface what is present.
  b.colors.assign(b.positions.size(), vec4(0.1f, 0.2f, 0.3f, 1));
  auto m = Mesh::create({a, b});

  const QString path = zvtest::temp_home() + "/m.zvmesh";
  ASSERT_TRUE(m->save(path));
  auto back = Mesh::load(path);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->surface_count(), 2);
  EXPECT_EQ(back->surface(0).positions, m->surface(0).positions);
  EXPECT_EQ(back->surface(0).indices, m->surface(0).indices);
  EXPECT_EQ(back->surface(1).colors, m->surface(1).colors);
  // Materials come back through the base type; the cast also proves that the concrete type was
  // restored.
  auto sm = std::dynamic_pointer_cast<StandardMaterial>(back->surface_material(0));
  ASSERT_TRUE(sm);
  EXPECT_EQ(sm->albedo_color(), Color(1, 0, 0, 0.5f));
  EXPECT_EQ(sm->transparency(), StandardMaterial::Transparency::Alpha);
  EXPECT_FLOAT_EQ(sm->roughness(), 0.3f);
  EXPECT_EQ(sm->get_meta("zv_texture_scale").toDouble(), 0.5);
  ASSERT_TRUE(sm->albedo_texture());
  EXPECT_EQ(sm->albedo_texture()->image().get_pixel(1, 1), Color(0, 1, 0, 1));
  // A surface saved without a material comes back with a null one, not with a default.
  EXPECT_FALSE(back->surface_material(1));
}

TEST(Mesh, FilesOfOnePictureShareOneTextureUntilItChanges) {
  auto look = [](const Color& c) {
    Image img(4, 4, c);
    img.generate_mipmaps();
    auto mat = StandardMaterial::create();
    mat->set_albedo_texture(Texture::from_image(img));
    return mat;
  };
  auto stone = look(Color(0, 1, 0, 1));
  const QString path = zvtest::temp_home() + "/shared.zvmesh";
  ASSERT_TRUE(Primitives::box(vec3(1), stone)->save(path));
  auto texture_of = [](const std::shared_ptr<const Mesh>& m) {
    return std::dynamic_pointer_cast<StandardMaterial>(m->surface_material(0))->albedo_texture();
  };
  // Both meshes stay alive together, and stone still holds the texture the file was written from.
  auto first = Mesh::load(path), second = Mesh::load(path);
  ASSERT_TRUE(first && second);
  // The picture the file was written from, not a copy per load.
  EXPECT_EQ(texture_of(first), stone->albedo_texture());
  EXPECT_EQ(texture_of(second), stone->albedo_texture());
  // Once that texture shows another image, the file's picture is decoded anew.
  stone->albedo_texture()->set_image(Image(4, 4, Color(1, 0, 0, 1)));
  auto third = Mesh::load(path);
  ASSERT_TRUE(third);
  EXPECT_NE(texture_of(third), stone->albedo_texture());
  EXPECT_EQ(texture_of(third)->image().get_pixel(1, 1), Color(0, 1, 0, 1));
  // The source image had mipmaps, so the newly decoded texture must have them too.
  EXPECT_TRUE(texture_of(third)->has_mipmaps());
}

TEST(Mesh, LoadRejectsDamagedFiles) {
  const QByteArray good = Primitives::box()->to_bytes();
  const QString dir = zvtest::temp_home();
  struct Bad {
    const char* name;
    QByteArray bytes;
  };
  QByteArray wrong_index = good;
  // Corrupt the first index of surface 0: lies after the position/normal/uv/colour arrays.
  const int idx_at = 4 + 4 + 4 + 1 + (4 + 24 * 12) + (4 + 24 * 12) + (4 + 24 * 8) + 4 + 4;
  // Two bytes of 0xFF put the index far outside 0 to 23 while the file keeps its length.
  wrong_index[idx_at] = char(0xFF);
  wrong_index[idx_at + 1] = char(0xFF);
  const Bad cases[] = {{"empty", QByteArray()}, {"junk", QByteArray("hello world")},
                       {"truncated", good.left(good.size() / 2)}, {"index", wrong_index}};
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Mesh::from_bytes(c.bytes));
  }
  EXPECT_FALSE(Mesh::load(dir + "/missing.zvmesh"));
}
