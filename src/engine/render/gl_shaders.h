#pragma once

// GLSL 3.30 sources of the built-in passes.
namespace engine::gl_shaders {

extern const char* const COMMON;        // colour helpers, tone mapping, fog
extern const char* const MESH_VERT;     // instanced meshes (main and shadow passes)
extern const char* const MESH_FRAG;     // forward shading
extern const char* const SHADOW_FRAG;   // depth only
extern const char* const SKY_VERT;      // full-screen triangle
extern const char* const SKY_FRAG_HEAD; // uniforms before the sky() code
extern const char* const SKY_FRAG_MAIN; // main() after the sky() code
extern const char* const SKY_PREFILTER_FRAG;   // a radiance level from the sky's cube map
extern const char* const SKY_IRRADIANCE_FRAG;  // the cosine-weighted sky light per normal
extern const char* const PROCEDURAL_SKY;  // sky() of the gradient sky material

}  // namespace engine::gl_shaders
