#pragma once

#include "engine/render/instance_list.h"
#include "engine/scene/image.h"
#include "engine/scene/mesh.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/texture.h"

#include <QOpenGLExtraFunctions>
#include <unordered_map>

namespace engine {

// GL objects made from the scene's shared data: vertex arrays per mesh
// surface, textures, label images and instance buffers. Meshes and textures
// are keyed by their ids and freed once nobody holds the source; a label's
// texture is freed when it has not been drawn for a while.
class GpuResources {
public:
  struct Surface {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLenum mode = GL_TRIANGLES;
    bool indexed = false;
  };

  void init(QOpenGLExtraFunctions* gl);
  void release();

  // Uploaded on first use; null for a surface the mesh does not have.
  const Surface* surface(const MeshPtr& mesh, int index);
  // Bound to GL_TEXTURE_2D on return; 0 for no texture or an empty image.
  GLuint texture(const TexturePtr& t, StandardMaterial::TextureFilter filter);
  GLuint label_texture(quint64 owner, const Image& image, quint64 revision, quint64 frame);

  // Sends what changed in the list this frame: all of it after a compaction,
  // else the patched instances.
  void upload(InstanceList& list);
  void free_buffer(InstanceList& list);
  // Draws instances [first, first + count) of the bound list's buffer.
  void bind_instances(GLuint buffer, int first);
  void draw(const Surface& s, int instances);

  void collect_garbage(quint64 frame);
  float max_anisotropy() const { return _max_aniso; }

private:
  struct Mesh_ {
    std::weak_ptr<const Mesh> src;
    std::vector<Surface> surfs;
  };
  struct Texture_ {
    GLuint id = 0;
    quint64 rev = 0;
    std::weak_ptr<Texture> src;
    int filter = -1;
  };
  struct LabelTexture {
    GLuint id = 0;
    quint64 rev = 0;
    quint64 frame = 0;
  };

  Surface upload_surface(const Mesh::Surface& s);
  void free_mesh(Mesh_& m);

  QOpenGLExtraFunctions* _gl = nullptr;
  float _max_aniso = 0.0f;
  std::unordered_map<quint64, Mesh_> _meshes;
  std::unordered_map<quint64, Texture_> _textures;
  std::unordered_map<quint64, LabelTexture> _labels;  // by label owner
};

}  // namespace engine
