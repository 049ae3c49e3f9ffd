// Renderer benchmark (run under Xvfb: Mesa llvmpipe).
// (a) 20,000 blocks of 10 colours and 3 shapes at 1280x720: our renderer's
//     frame time against two minimal raw-GL programs drawing the same
//     geometry in the same run: one draw per block, as a plain program would,
//     and one instanced draw per shape, as we do.
// (b) CPU time of preparing a frame (sync, culling, batching, instance and
//     light uploads) for 50,000 blocks: nothing moved, and 1,000 moved.
// (c) CPU time of preparing a frame with 200 lights and 2,000 text labels:
//     nothing moved, and 20 lights and 200 labels moved.

#include "engine/core/scene_tree.h"
#include "engine/geometry/primitives.h"
#include "engine/render/gl_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/omni_light.h"
#include "engine/scene/spot_light.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/offscreen_gl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <glm/gtc/type_ptr.hpp>
#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr int W = 1280, H = 720;

// The order of the three meshes is a contract: block i uses mesh i % 3 in build_scene, and both
// raw baselines pick shapes by the same rule.
std::vector<MeshPtr> shapes() {
  // Cube, wedge (the block shapes' hand-made mesh has 8 triangles) and a
  // 16-sided cylinder: block-like geometry that llvmpipe can draw in volume.
  Mesh::Surface wedge;
  const float h = 0.5f;
  const vec3 A(-h, -h, -h), B(h, -h, -h), C(h, -h, h), D(-h, -h, h), E(-h, h, h), F(h, h, h);
  // Corners run clockwise seen from outside, so the plain cross product points inward and is
  // negated. For the bottom triangle A, C, B the edges are (1,0,1) and (1,0,0), their cross
  // product is (0,1,0), and the normal becomes (0,-1,0), facing down. Vertices are not shared
  // between triangles, which gives flat shading with 24 vertices for 8 triangles.
  const vec3 tris[8][3] = {{A, C, B}, {A, D, C}, {D, F, C}, {D, E, F}, {A, F, E}, {A, B, F}, {A, E, D}, {B, C, F}};
  for (const auto& t : tris) {
    const vec3 n = -glm::normalize(glm::cross(t[1] - t[0], t[2] - t[0]));
    for (const vec3& p : t) {
      wedge.positions.push_back(p);
      wedge.normals.push_back(n);
      wedge.uvs.push_back(vec2(0));
    }
  }
  return {Primitives::box(), Mesh::create({wedge}), Primitives::cylinder(0.5f, 0.5f, 1.0f, 16, 1)};
}

// Plain pointers into the tree. main ends a scene by deleting world and uses none of the others
// after that.
struct Scene {
  World3D* world = nullptr;
  Camera3D* cam = nullptr;
  DirectionalLight* sun = nullptr;
  std::vector<MeshNode*> blocks;
};

Scene build_scene(SceneTree& tree, int count, const std::vector<MeshPtr>& meshes) {
  Scene s;
  s.world = new World3D();
  tree.root()->add_child(s.world);
  auto* env_node = new WorldEnvironment();
  auto env = Environment::create();
  env->background_mode = Environment::Background::Color;
  env->background_color = Color(0.5f, 0.7f, 0.9f);
  env->ambient_source = Environment::AmbientSource::Color;
  env->ambient_light_color = Color(0.6f, 0.6f, 0.6f);
  env->ambient_light_energy = 0.5f;
  env_node->set_environment(env);
  s.world->add_child(env_node);
  auto* sun = new DirectionalLight();
  // The raw baselines draw no shadows, so the sun casts none here either; the preparation test
  // switches them on later for its extra figure.
  sun->set_shadow_enabled(false);
  s.world->add_child(sun);
  sun->look_at(vec3(-1, -2, -1));
  s.sun = sun;
  // The smallest square grid that holds the blocks: 20,000 give a side of 142, 50,000 give 224.
  // Subtracting side * 0.75, half the side times the 1.5 m spacing, centres the grid on the
  // origin, so 142 columns run from x = -106.5 to 105.
  const int side = int(std::ceil(std::sqrt(double(count))));
  // Groups of 250: adding a child checks its name against every sibling.
  Node3D* group = nullptr;
  for (int i = 0; i < count; ++i) {
    if (i % 250 == 0) {
      group = new Node3D(QStringLiteral("G%1").arg(i / 250));
      s.world->add_child(group);
    }
    // A material object per block, although only ten colours occur, so the renderer meets as many
    // materials as blocks. Colour repeats every 10 blocks and shape every 3, so each of the 30
    // pairs turns up within any 30 blocks in a row.
    auto m = StandardMaterial::create();
    const int c = i % 10;
    m->set_albedo_color(Color(0.1f + 0.08f * c, 0.9f - 0.08f * c, 0.3f + 0.05f * (c % 3)));
    m->set_roughness(0.8f);
    m->set_specular(0.3f);
    auto* b = new MeshNode(QStringLiteral("B%1").arg(i));
    b->set_mesh(meshes[size_t(i % 3)]);
    // Both raw baselines read the colour back from slot 0 and cast it to StandardMaterial without
    // a check, so a block needs an override of that type there.
    b->set_surface_override_material(0, m);
    b->set_position(vec3(float(i % side) * 1.5f - side * 0.75f, 0.5f, float(i / side) * 1.5f - side * 0.75f));
    group->add_child(b);
    s.blocks.push_back(b);
  }
  s.cam = new Camera3D();
  s.world->add_child(s.cam);
  // Far enough for the whole grid at both sizes: with a side of 224 the camera stands 201.6 m up
  // and back, and the farthest corner is about 453 m away.
  s.cam->set_far(1000);
  s.cam->set_position(vec3(0, side * 0.9f, side * 0.9f));
  s.cam->look_at(vec3(0, 0, 0));
  return s;
}

// What both raw-GL baselines share: a linked program of two stages, a shape's
// vertices (position, normal) and indices in buffers, and the pass set-up.
struct RawMesh {
  // The last two handles, inst and instances, stay 0 in the baseline that draws block by block.
  GLuint vao = 0, vbo = 0, ibo = 0, inst = 0;
  GLsizei count = 0, instances = 0;
};

GLuint link_program(QOpenGLExtraFunctions* gl, const char* vs, const char* fs) {
  auto stage = [gl](GLenum t, const char* src) {
    GLuint s = gl->glCreateShader(t);
    gl->glShaderSource(s, 1, &src, nullptr);
    gl->glCompileShader(s);
    return s;
  };
  const GLuint prog = gl->glCreateProgram();
  gl->glAttachShader(prog, stage(GL_VERTEX_SHADER, vs));
  gl->glAttachShader(prog, stage(GL_FRAGMENT_SHADER, fs));
  gl->glLinkProgram(prog);
  return prog;
}

// Leaves the mesh's vertex array bound, so that instance attributes can follow.
RawMesh upload_mesh(QOpenGLExtraFunctions* gl, const Mesh::Surface& s) {
  // Six floats per vertex, position then normal, which is where the 24-byte stride and the
  // normal's offset of 12 bytes below come from.
  std::vector<float> v;
  for (size_t i = 0; i < s.positions.size(); ++i) {
    v.insert(v.end(), {s.positions[i].x, s.positions[i].y, s.positions[i].z, s.normals[i].x, s.normals[i].y, s.normals[i].z});
  }
  // Indices are written out as 32-bit whatever the source mesh holds, to match GL_UNSIGNED_INT in
  // the draw calls.
  std::vector<quint32> idx;
  for (int i = 0; i < s.element_count(); ++i) idx.push_back(s.index(i));
  RawMesh g;
  gl->glGenVertexArrays(1, &g.vao);
  // Bound before the buffers, because the vertex array records the attribute pointers and the
  // index buffer binding. A draw then needs only this one bind.
  gl->glBindVertexArray(g.vao);
  gl->glGenBuffers(1, &g.vbo);
  gl->glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * 4), v.data(), GL_STATIC_DRAW);
  gl->glEnableVertexAttribArray(0);
  gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
  gl->glEnableVertexAttribArray(1);
  gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
  gl->glGenBuffers(1, &g.ibo);
  gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
  g.count = GLsizei(idx.size());
  return g;
}

// Clears the frame, sets depth and culling, and hands the light to `u_light`.
void begin_raw_pass(QOpenGLExtraFunctions* gl, GLuint fbo, GLuint prog, GLint u_light) {
  // The renderer and the two baselines draw into the same framebuffer in turn, so a pass sets the
  // state it needs itself instead of relying on what the one before left.
  gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl->glViewport(0, 0, W, H);
  gl->glClearColor(0.5f, 0.7f, 0.9f, 1);
  gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl->glEnable(GL_DEPTH_TEST);
  gl->glEnable(GL_CULL_FACE);
  // The meshes wind clockwise seen from outside; with OpenGL's default the culling would drop the
  // near faces and show the far ones.
  gl->glFrontFace(GL_CW);
  gl->glUseProgram(prog);
  // Points towards the light, the reverse of the sun's aim of (-1,-2,-1) in build_scene.
  const vec3 light = glm::normalize(vec3(1, 2, 1));
  gl->glUniform3fv(u_light, 1, glm::value_ptr(light));
}

void end_raw_pass(QOpenGLExtraFunctions* gl) {
  gl->glBindVertexArray(0);
  // Counter-clockwise is OpenGL's default. Depth testing and culling stay enabled.
  gl->glFrontFace(GL_CCW);
}

// The baseline: one program, one draw per block with its transform and colour.
struct RawGL {
  QOpenGLExtraFunctions* gl;
  GLuint prog = 0;
  GLint u_mvp = -1, u_model = -1, u_color = -1, u_light = -1;
  std::vector<RawMesh> meshes;

  void init(const std::vector<MeshPtr>& src) {
    // mat3(model) is enough to turn the normals because the blocks are only moved, not scaled
    // unevenly.
    const char* vs = "#version 330 core\nlayout(location=0) in vec3 p; layout(location=1) in vec3 n;\n"
                     "uniform mat4 mvp; uniform mat4 model; out vec3 vn;\n"
                     "void main(){ vn = mat3(model)*n; gl_Position = mvp*vec4(p,1); }\n";
    // Faces turned away from the light keep 0.3 of their colour. A top face has a dot product of
    // about 0.82 and gets 0.3 + 0.7 * 0.82, about 0.87.
    const char* fs = "#version 330 core\nin vec3 vn; uniform vec3 color; uniform vec3 light; out vec4 o;\n"
                     "void main(){ float d = max(dot(normalize(vn), light), 0.0); o = vec4(color*(0.3+0.7*d),1); }\n";
    prog = link_program(gl, vs, fs);
    u_mvp = gl->glGetUniformLocation(prog, "mvp");
    u_model = gl->glGetUniformLocation(prog, "model");
    u_color = gl->glGetUniformLocation(prog, "color");
    u_light = gl->glGetUniformLocation(prog, "light");
    for (const MeshPtr& m : src) {
      meshes.push_back(upload_mesh(gl, m->surface(0)));
      gl->glBindVertexArray(0);
    }
  }
  void draw(GLuint fbo, const Scene& s) {
    begin_raw_pass(gl, fbo, prog, u_light);
    const mat4 vp = s.cam->projection_matrix() * s.cam->view_matrix();
    // Blocks are drawn in creation order, so the shape changes at each step and nothing is sorted
    // or reused. With three uniforms per block, 20,000 blocks cost 60,000 uniform calls and 20,000
    // draws a frame.
    for (size_t i = 0; i < s.blocks.size(); ++i) {
      const MeshNode* b = s.blocks[i];
      const mat4 model = b->global_transform().to_mat4();
      const mat4 mvp = vp * model;
      const auto* m = static_cast<const StandardMaterial*>(b->surface_override_material(0).get());
      gl->glUniformMatrix4fv(u_mvp, 1, GL_FALSE, glm::value_ptr(mvp));
      gl->glUniformMatrix4fv(u_model, 1, GL_FALSE, glm::value_ptr(model));
      gl->glUniform3f(u_color, m->albedo_color().r, m->albedo_color().g, m->albedo_color().b);
      const RawMesh& g = meshes[i % 3];
      gl->glBindVertexArray(g.vao);
      gl->glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    }
    end_raw_pass(gl);
  }
};

// The like-for-like baseline: the same minimal shading, one instanced draw per
// shape from instance buffers filled once.
struct RawInstancedGL {
  QOpenGLExtraFunctions* gl;
  GLuint prog = 0;
  GLint u_vp = -1, u_light = -1;
  std::vector<RawMesh> meshes;

  // Copies transforms and colours out of the scene once, so it has to run after build_scene, and
  // blocks moved later would still be drawn at their old places.
  void init(const std::vector<MeshPtr>& src, const Scene& scene) {
    const char* vs = "#version 330 core\nlayout(location=0) in vec3 p; layout(location=1) in vec3 n;\n"
                     "layout(location=2) in mat4 model; layout(location=6) in vec3 color;\n"
                     "uniform mat4 vp; out vec3 vn; out vec3 vc;\n"
                     "void main(){ vn = mat3(model)*n; vc = color; gl_Position = vp*model*vec4(p,1); }\n";
    const char* fs = "#version 330 core\nin vec3 vn; in vec3 vc; uniform vec3 light; out vec4 o;\n"
                     "void main(){ float d = max(dot(normalize(vn), light), 0.0); o = vec4(vc*(0.3+0.7*d),1); }\n";
    prog = link_program(gl, vs, fs);
    u_vp = gl->glGetUniformLocation(prog, "vp");
    u_light = gl->glGetUniformLocation(prog, "light");
    for (size_t k = 0; k < src.size(); ++k) {
      std::vector<float> inst;
      // Starting at k and stepping by the number of shapes collects the blocks of shape k: k = 1
      // takes blocks 1, 4, 7 and so on. Of 20,000 blocks the shapes get 6,667, 6,667 and 6,666.
      for (size_t i = k; i < scene.blocks.size(); i += src.size()) {
        const MeshNode* b = scene.blocks[i];
        const mat4 model = b->global_transform().to_mat4();
        const float* f = glm::value_ptr(model);
        inst.insert(inst.end(), f, f + 16);
        const auto* m = static_cast<const StandardMaterial*>(b->surface_override_material(0).get());
        inst.insert(inst.end(), {m->albedo_color().r, m->albedo_color().g, m->albedo_color().b});
      }
      RawMesh g = upload_mesh(gl, src[k]->surface(0));
      gl->glGenBuffers(1, &g.inst);
      // upload_mesh left the vertex array bound, so the pointers set below are recorded in it.
      // Attributes 0 and 1 keep the vertex buffer they were set up with.
      gl->glBindBuffer(GL_ARRAY_BUFFER, g.inst);
      gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(inst.size() * 4), inst.data(), GL_STATIC_DRAW);
      // An instance is 16 matrix floats and 3 colour floats, 76 bytes. A mat4 attribute takes four
      // locations, 2 to 5, one column of 16 bytes each; the colour follows at location 6, offset
      // 64. The divisor of 1 moves these on once per instance instead of once per vertex.
      const GLsizei stride = 19 * 4;
      for (GLuint c = 0; c < 5; ++c) {
        gl->glEnableVertexAttribArray(2 + c);
        gl->glVertexAttribPointer(2 + c, c < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(size_t(c) * 16));
        gl->glVertexAttribDivisor(2 + c, 1);
      }
      g.instances = GLsizei(inst.size() / 19);
      meshes.push_back(g);
      gl->glBindVertexArray(0);
    }
  }
  // The scene supplies only the camera here; transforms and colours come from the buffers filled
  // in init.
  void draw(GLuint fbo, const Scene& s) {
    begin_raw_pass(gl, fbo, prog, u_light);
    const mat4 vp = s.cam->projection_matrix() * s.cam->view_matrix();
    gl->glUniformMatrix4fv(u_vp, 1, GL_FALSE, glm::value_ptr(vp));
    for (const RawMesh& g : meshes) {
      gl->glBindVertexArray(g.vao);
      gl->glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, g.instances);
    }
    end_raw_pass(gl);
  }
};

// 200 lights (omni and spot) and 2,000 labels over a 120 m square, seen from above one corner.
struct LightsAndLabels {
  World3D* world = nullptr;
  Camera3D* cam = nullptr;
  std::vector<Light3D*> lights;
  std::vector<Label3D*> labels;
};

LightsAndLabels build_lights_and_labels(SceneTree& tree) {
  LightsAndLabels s;
  s.world = new World3D();
  tree.root()->add_child(s.world);
  auto* sun = new DirectionalLight();
  s.world->add_child(sun);
  sun->look_at(vec3(-1, -2, -1));
  // A fixed seed repeats the same layout on each run. Lights and labels draw from the one
  // generator in turn, so changing the number of lights also moves the labels.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> at(-60.0f, 60.0f);
  for (int i = 0; i < 200; ++i) {
    Light3D* l;
    // Odd numbers become omni lights and even ones spots, 100 of each.
    if (i % 2) {
      auto* o = new OmniLight();
      o->set_range(6);
      l = o;
    } else {
      auto* sp = new SpotLight();
      sp->set_range(8);
      sp->set_spot_angle(30);
      l = sp;
    }
    l->set_energy(2);
    l->set_color(Color(1.0f, 0.8f, 0.6f));
    s.world->add_child(l);
    l->set_position(vec3(at(rng), 3.0f, at(rng)));
    // Aimed after the position is set, since the target is relative to it. The 0.1 in x keeps the
    // aim off the exact vertical, where a vertical up axis would leave the roll undefined.
    if (i % 2 == 0) l->look_at(l->position() + vec3(0.1f, -1.0f, 0.0f));
    s.lights.push_back(l);
  }
  Node3D* group = nullptr;
  for (int i = 0; i < 2000; ++i) {
    if (i % 250 == 0) {
      group = new Node3D(QStringLiteral("L%1").arg(i / 250));
      s.world->add_child(group);
    }
    auto* label = new Label3D(QStringLiteral("T%1").arg(i));
    label->set_text(QStringLiteral("Label %1").arg(i));
    label->set_font_size(24);
    label->set_pixel_size(0.01f);
    // Every third label, starting with the first, keeps its own orientation: 667 fixed and 1,333
    // facing the camera.
    label->set_billboard(i % 3 ? Label3D::Billboard::Enabled : Label3D::Billboard::Disabled);
    group->add_child(label);
    label->set_position(vec3(at(rng), 1.5f, at(rng)));
    s.labels.push_back(label);
  }
  s.cam = new Camera3D();
  s.world->add_child(s.cam);
  s.cam->set_far(500);
  // The camera stands above the square, not outside it, so the corner around (-60, 60) lies behind
  // it and the count of lights in view can be below 200.
  s.cam->set_position(vec3(-40, 30, 40));
  s.cam->look_at(vec3(0, 0, 0));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  OffscreenGL off;
  if (!off.make(W, H)) {
    std::printf("render_bench: no OpenGL 3.3 context (run under xvfb-run); skipped\n");
    return 0;
  }
  QOpenGLExtraFunctions* gl = off.gl;
  QOpenGLFramebufferObject& fbo = *off.fbo;

  SceneTree tree;
  tree.set_headless(true);
  const auto meshes = shapes();
  // Measured frames, at least 3, so text that is not a number, which atoi turns into 0, also gives
  // 3.
  const int frames = argc > 1 ? std::max(3, atoi(argv[1])) : 8;

  // --- (a) frame time against raw GL
  {
    Scene s = build_scene(tree, 20000, meshes);
    GLRenderer r;
    if (!r.initialize(gl)) return 1;
    RawGL raw{gl};
    raw.init(meshes);
    RawInstancedGL inst{gl};
    inst.init(meshes, s);
    std::vector<double> ours, base, base_inst;
    // The first two rounds are run but not recorded, which keeps first-use costs such as uploads
    // out of the medians.
    for (int i = 0; i < frames + 2; ++i) {
      QElapsedTimer t;
      t.start();
      r.render(s.world->render_scene(), nullptr, fbo.handle(), W, H);
      // OpenGL may queue commands and return early. Waiting here puts the drawing itself into this
      // figure and keeps it from spilling into the next one.
      gl->glFinish();
      const double a = t.nsecsElapsed() / 1e6;
      t.restart();
      raw.draw(fbo.handle(), s);
      gl->glFinish();
      const double b = t.nsecsElapsed() / 1e6;
      t.restart();
      inst.draw(fbo.handle(), s);
      gl->glFinish();
      const double c = t.nsecsElapsed() / 1e6;
      if (i >= 2) {
        ours.push_back(a);
        base.push_back(b);
        base_inst.push_back(c);
      }
    }
    const double mo = median(ours), mb = median(base), mi = median(base_inst);
    std::printf("[PERF] render_bench 20000 blocks 1280x720: ours_ms=%.2f (%d draw calls) raw_gl_ms=%.2f (20000 draw calls) ratio=%.3f (target <= 1.2)\n",
                mo, r.stats().draw_calls, mb, mo / mb);
    std::printf("[PERF] render_bench 20000 blocks 1280x720 against instanced raw GL: raw_instanced_ms=%.2f (3 draw calls) ratio=%.3f (target <= 1.1)\n",
                mi, mo / mi);
    r.release();
    delete s.world;
  }

  // --- (b) CPU preparation for 50,000 blocks
  {
    Scene s = build_scene(tree, 50000, meshes);
    GLRenderer r;
    r.initialize(gl);
    RenderScene* rs = s.world->render_scene();
    // Full renders first, so that one-time set-up is done before prepare is measured. The glFinish
    // after them keeps leftover rasterising from competing for the CPU.
    for (int i = 0; i < 3; ++i) r.render(rs, nullptr, fbo.handle(), W, H);
    gl->glFinish();
    std::vector<double> still, moved;
    for (int i = 0; i < 30; ++i) {
      r.prepare(rs, nullptr, W, H);
      still.push_back(r.stats().prepare_ms);
    }
    std::mt19937 rng(7);
    // Both bounds are inclusive, hence the size minus one. Blocks are picked with repeats, so
    // 1,000 picks out of 50,000 move about 990 different ones.
    std::uniform_int_distribution<int> pick(0, int(s.blocks.size()) - 1);
    for (int i = 0; i < 30; ++i) {
      for (int k = 0; k < 1000; ++k) {
        MeshNode* b = s.blocks[size_t(pick(rng))];
        // A step of 1 cm changes the transform but hardly the view, so the still and moved figures
        // cover nearly the same visible blocks.
        b->set_position(b->position() + vec3(0, 0.01f, 0));
      }
      r.prepare(rs, nullptr, W, H);
      moved.push_back(r.stats().prepare_ms);
    }
    const double a = median(still), b = median(moved);
    // The 2.0 and 4.0 dividing the medians repeat the targets in the text and must change with
    // them: a still time of 1.5 ms prints a ratio of 0.75.
    std::printf("[PERF] render_bench prepare 50000 blocks: still_ms=%.3f (target <= 2, ratio %.2f) moved_1000_ms=%.3f (target <= 4, ratio %.2f) batches=%d\n",
                a, a / 2.0, b, b / 4.0, r.stats().batches);
    // For information: the same with the sun's four shadow cascades culled too.
    s.sun->set_shadow_enabled(true);
    s.sun->set_shadow_max_distance(90);
    // One full render after switching shadows on, so that their first-time set-up is not in the
    // timings.
    r.render(rs, nullptr, fbo.handle(), W, H);
    gl->glFinish();
    still.clear();
    for (int i = 0; i < 30; ++i) {
      r.prepare(rs, nullptr, W, H);
      still.push_back(r.stats().prepare_ms);
    }
    std::printf("[PERF] render_bench prepare 50000 blocks with sun shadows: still_ms=%.3f\n", median(still));
    r.release();
    delete s.world;
  }

  // --- (c) CPU preparation with 200 lights and 2,000 labels
  {
    LightsAndLabels s = build_lights_and_labels(tree);
    GLRenderer r;
    r.initialize(gl);
    RenderScene* rs = s.world->render_scene();
    for (int i = 0; i < 3; ++i) r.render(rs, nullptr, fbo.handle(), W, H);
    gl->glFinish();
    std::vector<double> still, moved;
    for (int i = 0; i < 30; ++i) {
      r.prepare(rs, nullptr, W, H);
      still.push_back(r.stats().prepare_ms);
    }
    // Taken before anything moves, because the next prepare replaces the statistics.
    const int lights_in_view = r.stats().lights;
    // The scene has no mesh blocks, so this is printed as the number of labels drawn.
    const int objects = r.stats().objects;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick_light(0, int(s.lights.size()) - 1), pick_label(0, int(s.labels.size()) - 1);
    for (int i = 0; i < 30; ++i) {
      for (int k = 0; k < 20; ++k) {
        Light3D* l = s.lights[size_t(pick_light(rng))];
        l->set_position(l->position() + vec3(0.01f, 0, 0));
      }
      for (int k = 0; k < 200; ++k) {
        Label3D* l = s.labels[size_t(pick_label(rng))];
        l->set_position(l->position() + vec3(0, 0, 0.01f));
      }
      r.prepare(rs, nullptr, W, H);
      moved.push_back(r.stats().prepare_ms);
    }
    const double a = median(still), b = median(moved);
    std::printf("[PERF] render_bench prepare 200 lights 2000 labels: still_ms=%.3f (target <= 2, ratio %.2f) moved_20_lights_200_labels_ms=%.3f (target <= 4, ratio %.2f) lights_in_view=%d labels_drawn=%d\n",
                a, a / 2.0, b, b / 4.0, lights_in_view, objects);
    r.release();
    delete s.world;
  }
  off.ctx.doneCurrent();
  return 0;
}
