/*
 * Keeps the renderer's built-in GLSL as text pieces that are joined before compiling. COMMON
 * defines the colour, tone mapping and fog functions that the mesh and sky fragments call, so it
 * must stand before them. A sky fragment is made of the head, a piece that defines sky(vec3), and
 * the main piece, in that order. The pieces carry no version line, since compile_stage puts one in
 * front. Shading works in linear light and ends with tone mapping and sRGB encoding. Names must
 * match the strings the passes look up, because GL ignores an upload to an unknown uniform.
 */
#include "engine/render/gl_shaders.h"

namespace engine::gl_shaders {

// The curves are scaled so that an exposed value equal to u_white comes out as 1: Reinhard with
// white 4 gives 4 / 5 * 5 / 4 = 1. Reinhard is not clamped, so brighter values exceed 1. In
// filmic_curve, subtracting E / F makes black stay 0. The floor of 0.001 on white avoids a
// division by zero. Depth fog is a ramp: with begin 10 and end 50, distance 20 gives 0.25.
// Exponential fog with density 0.01 gives about 0.63 at distance 100. The step() calls pick the
// sRGB branch per channel, so both branches are computed.
const char* const COMMON = R"(
vec3 srgb_to_linear(vec3 c) {
  c = max(c, vec3(0.0));
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
vec3 linear_to_srgb(vec3 c) {
  c = max(c, vec3(0.0));
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
uniform int u_tonemap;      // 0 linear, 1 reinhard, 2 filmic, 3 aces
uniform float u_exposure;
uniform float u_white;
vec3 aces_curve(vec3 x) { return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }
vec3 filmic_curve(vec3 x) {
  const float A = 0.22, B = 0.30, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
vec3 tonemap(vec3 c) {
  c *= u_exposure;
  float w = max(u_white, 0.001);
  if (u_tonemap == 1) return c / (1.0 + c) * (1.0 + w) / w;
  if (u_tonemap == 2) return clamp(filmic_curve(c) / filmic_curve(vec3(w)), 0.0, 1.0);
  if (u_tonemap == 3) return clamp(aces_curve(c) / aces_curve(vec3(w)), 0.0, 1.0);
  return clamp(c, 0.0, 1.0);
}
uniform int u_fog_on;
uniform int u_fog_mode;     // 0 exponential, 1 depth
uniform vec3 u_fog_color;   // linear, energy applied
uniform float u_fog_density;
uniform float u_fog_begin;
uniform float u_fog_end;
float fog_amount(float dist) {
  if (u_fog_on == 0) return 0.0;
  if (u_fog_mode == 1) return clamp((dist - u_fog_begin) / max(u_fog_end - u_fog_begin, 0.001), 0.0, 1.0);
  return 1.0 - exp(-u_fog_density * dist);
}
)";

// The three instance rows are a 3x4 world matrix; with p.w = 1 each dot product adds the
// translation in its w. Normals use cofactors so they stay perpendicular under uneven scale: scale
// (2, 1, 1) gives factors (1, 2, 2), the direction of the inverse (0.5, 1, 1), with no division by
// the determinant. A mirrored basis has a negative determinant and needs the sign flip. A
// collapsed basis falls back to straight up. u_normal_offset is in world units because the normal
// is unit length by then. v_view_depth is positive in front of the camera, as the cascade choice
// expects.
const char* const MESH_VERT = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_row0;
layout(location = 5) in vec4 i_row1;
layout(location = 6) in vec4 i_row2;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_uvscale;
uniform mat4 u_view_proj;
uniform mat4 u_view;
uniform float u_normal_offset;  // shadow pass: push along the normal
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
flat out vec4 v_inst_color;  // albedo, linear
out vec3 v_obj_pos;
out vec3 v_obj_normal;
flat out vec3 v_uvscale;
out float v_view_depth;
void main() {
  vec4 p = vec4(a_pos, 1.0);
  vec3 w = vec3(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p));
  vec3 b0 = vec3(i_row0.x, i_row1.x, i_row2.x);
  vec3 b1 = vec3(i_row0.y, i_row1.y, i_row2.y);
  vec3 b2 = vec3(i_row0.z, i_row1.z, i_row2.z);
  // Cofactor of the basis: inverse transpose up to the determinant.
  vec3 c0 = cross(b1, b2), c1 = cross(b2, b0), c2 = cross(b0, b1);
  float det = dot(b0, c0);
  vec3 n = (c0 * a_normal.x + c1 * a_normal.y + c2 * a_normal.z) * (det < 0.0 ? -1.0 : 1.0);
  float nl = length(n);
  n = nl > 1e-12 ? n / nl : vec3(0.0, 1.0, 0.0);
  w += n * u_normal_offset;
  v_world = w;
  v_normal = n;
  v_uv = a_uv;
  v_color = a_color;
  v_inst_color = i_color;
  v_obj_pos = a_pos;
  v_obj_normal = a_normal;
  v_uvscale = i_uvscale.xyz;
  v_view_depth = -(u_view * vec4(w, 1.0)).z;
  gl_Position = u_view_proj * vec4(w, 1.0);
}
)";

// Writes no colour: a shadow map needs just the depth, which the rasterizer stores without help
// from the fragment stage.
const char* const SHADOW_FRAG = R"(
void main() {}
)";

// The ZV_ defines must stand before this text. Only directional light 0 is shadowed, so the sun
// has to be first in the arrays. With splits 10, 30, 80, view depth 25 picks cascade 1; the filter
// taps are clamped to that cascade's atlas rectangle so they cannot read a neighbour. A light tile
// holds a start and a count into the index texture, which wraps by width: entry 1030 at width 1024
// is column 6, row 1. A t2.w of -1.5 or less skips the cone test, since no cosine goes below -1.
// Emission and fog also apply to unshaded surfaces.
const char* const MESH_FRAG = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_inst_color;
in vec3 v_obj_pos;
in vec3 v_obj_normal;
flat in vec3 v_uvscale;
in float v_view_depth;
out vec4 frag;

uniform vec3 u_cam_pos;
// material
uniform int u_unshaded;
uniform float u_roughness;
uniform float u_metallic;
uniform float u_specular;
uniform int u_spec_on;
uniform vec3 u_emission;  // linear, energy applied
uniform int u_use_tex;
uniform sampler2D u_albedo_tex;
uniform int u_triplanar;  // 0 off, 1 object space, 2 world space
uniform float u_sharpness;
uniform vec3 u_uv_offset;
uniform int u_vertex_color;
uniform float u_alpha_scale;
uniform int u_double_sided;
// environment
uniform vec3 u_ambient;   // linear, energy applied
// the sky's light (ZV_SKY_LIGHT)
uniform samplerCube u_sky_radiance;
uniform samplerCube u_sky_irradiance;
uniform float u_sky_levels;        // the radiance level of roughness 1
uniform float u_sky_share;         // of the diffuse ambient light
uniform float u_sky_energy;        // on the sky's diffuse light
// directional lights
uniform int u_dir_count;
uniform vec3 u_dir_dir[4];     // towards the light
uniform vec3 u_dir_color[4];   // linear, energy applied
uniform float u_dir_spec[4];
// sun shadow (light 0)
uniform int u_shadow_on;
uniform sampler2DShadow u_shadow_map;
uniform mat4 u_shadow_mat[4];
uniform vec4 u_shadow_rect[4];  // atlas x, y, w, h of each cascade
uniform vec4 u_splits;
uniform int u_cascades;
uniform float u_shadow_opacity;
uniform float u_shadow_blur;
uniform float u_shadow_bias[4];
uniform float u_shadow_normal[4];
uniform float u_shadow_max;
uniform vec2 u_shadow_texel;
// clustered omni and spot lights
uniform sampler2D u_light_data;
uniform usampler2D u_tile_data;
uniform usampler2D u_light_index;
uniform int u_tile_size;
uniform int u_tiles_x;
uniform int u_tiles_y;
uniform int u_index_width;

const float PI = 3.14159265;

// Each program is built for one set of ZV_ALBEDO (0 none, 1 UV, 2 triplanar),
// ZV_SHADOWS, ZV_VERTEX_COLOR, ZV_LIGHTS (omni and spot lights) and ZV_SKY_LIGHT (ambient and
// reflections from the sky's maps): the software rasterizer runs both sides of a
// branch, so work a surface cannot need is left out of its program.
vec4 sample_albedo(vec3 n_world) {
#if ZV_ALBEDO == 0
  return vec4(1.0);
#else
  if (u_use_tex == 0) return vec4(1.0);
  if (u_triplanar == 0) return texture(u_albedo_tex, v_uv * v_uvscale.xy + u_uv_offset.xy);
#if ZV_ALBEDO == 1
  return vec4(1.0);
#else
  vec3 p = u_triplanar == 2 ? v_world : v_obj_pos;
  vec3 n = u_triplanar == 2 ? n_world : normalize(v_obj_normal);
  vec3 w = pow(abs(n), vec3(u_sharpness));
  w /= max(w.x + w.y + w.z, 1e-5);
  vec3 s = u_triplanar == 2 ? vec3(1.0) * v_uvscale : v_uvscale;
  vec4 tx = texture(u_albedo_tex, vec2(p.z, -p.y) * s.zy + u_uv_offset.zy);
  vec4 ty = texture(u_albedo_tex, vec2(p.x, p.z) * s.xz + u_uv_offset.xz);
  vec4 tz = texture(u_albedo_tex, vec2(p.x, -p.y) * s.xy + u_uv_offset.xy);
  return tx * w.x + ty * w.y + tz * w.z;
#endif
#endif
}

float ggx_d(float ndh, float a) {
  float a2 = a * a;
  float d = ndh * ndh * (a2 - 1.0) + 1.0;
  return a2 / (PI * d * d);
}
float smith_g(float ndv, float ndl, float a) {
  float k = (a + 1.0) * (a + 1.0) / 8.0;
  return (ndv / (ndv * (1.0 - k) + k)) * (ndl / (ndl * (1.0 - k) + k));
}
vec3 shade(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 albedo, vec3 f0, float rough, float spec_amount) {
  float ndl = max(dot(n, l), 0.0);
  if (ndl <= 0.0) return vec3(0.0);
  vec3 diffuse = albedo * (1.0 - u_metallic) / PI * PI;  // light energy 1 lights a white surface to 1
  vec3 specular = vec3(0.0);
  if (u_spec_on != 0 && spec_amount > 0.0) {
    vec3 h = normalize(l + v);
    float ndv = max(dot(n, v), 1e-4);
    float ndh = max(dot(n, h), 0.0);
    float vdh = max(dot(v, h), 0.0);
    float a = max(rough * rough, 0.002);
    vec3 F = f0 + (1.0 - f0) * pow(1.0 - vdh, 5.0);
    specular = ggx_d(ndh, a) * smith_g(ndv, ndl, a) * F / max(4.0 * ndv * ndl, 1e-4) * PI * spec_amount;
    diffuse *= (1.0 - F);
  }
  return (diffuse + specular) * radiance * ndl;
}

// The split-sum scale and bias of the reflected sky for f0 (a fitted curve, no table).
vec2 env_brdf(float rough, float ndv) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = rough * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * ndv)) * r.x + r.y;
  return vec2(-1.04, 1.04) * a004 + r.zw;
}

float shadow_factor(vec3 n) {
#if ZV_SHADOWS == 0
  return 1.0;
#else
  if (u_shadow_on == 0 || v_view_depth > u_shadow_max) return 1.0;
  int c = 0;
  if (v_view_depth > u_splits.x) c = 1;
  if (v_view_depth > u_splits.y) c = 2;
  if (v_view_depth > u_splits.z) c = 3;
  if (c >= u_cascades) return 1.0;
  vec4 sp = u_shadow_mat[c] * vec4(v_world + n * u_shadow_normal[c], 1.0);
  vec3 s = sp.xyz / sp.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.y <= 0.0 || s.x >= 1.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  vec4 r = u_shadow_rect[c];
  vec2 uv = r.xy + s.xy * r.zw;
  float z = s.z - u_shadow_bias[c];
  float sum = 0.0;
  vec2 step_uv = u_shadow_texel * max(u_shadow_blur, 0.25);
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      vec2 q = clamp(uv + vec2(x, y) * step_uv, r.xy + u_shadow_texel, r.xy + r.zw - u_shadow_texel);
      sum += texture(u_shadow_map, vec3(q, z));
    }
  }
  float lit = sum / 9.0;
  // Fade out at the far end of the shadow distance.
  float fade = smoothstep(u_shadow_max * 0.9, u_shadow_max, v_view_depth);
  lit = mix(lit, 1.0, fade);
  return mix(1.0, lit, u_shadow_opacity);
#endif
}

void main() {
  vec4 base = v_inst_color;
#if ZV_VERTEX_COLOR
  if (u_vertex_color != 0) base *= vec4(srgb_to_linear(v_color.rgb), v_color.a);
#endif
  vec3 n = normalize(v_normal);
  if (u_double_sided != 0 && !gl_FrontFacing) n = -n;
  base *= sample_albedo(n);
  base.a *= u_alpha_scale;
  vec3 color;
  if (u_unshaded != 0) {
    color = base.rgb;
  } else {
    vec3 v = normalize(u_cam_pos - v_world);
    float rough = clamp(u_roughness, 0.02, 1.0);
    vec3 f0 = mix(vec3(0.16 * u_specular * u_specular), base.rgb, u_metallic);
#if ZV_SKY_LIGHT
    vec3 sky_diffuse = textureLod(u_sky_irradiance, n, 0.0).rgb * u_sky_energy;
    color = base.rgb * (1.0 - u_metallic) * mix(u_ambient, sky_diffuse, u_sky_share);
    if (u_spec_on != 0) {
      vec2 ab = env_brdf(rough, max(dot(n, v), 1e-4));
      vec3 sky_seen = textureLod(u_sky_radiance, reflect(-v, n), rough * u_sky_levels).rgb;
      color += sky_seen * (f0 * ab.x + ab.y);
    }
#else
    color = base.rgb * (1.0 - u_metallic * 0.8) * u_ambient;
#endif
    for (int i = 0; i < 4; ++i) {
      if (i >= u_dir_count) break;
      vec3 c = shade(n, v, u_dir_dir[i], u_dir_color[i], base.rgb, f0, rough, u_dir_spec[i]);
      if (i == 0) c *= shadow_factor(n);
      color += c;
    }
#if ZV_LIGHTS
    ivec2 tile = ivec2(gl_FragCoord.xy) / u_tile_size;
    tile = clamp(tile, ivec2(0), ivec2(u_tiles_x - 1, u_tiles_y - 1));
    uvec2 cell = texelFetch(u_tile_data, tile, 0).xy;
    for (uint k = 0u; k < cell.y; ++k) {
      uint at = cell.x + k;
      int li = int(texelFetch(u_light_index, ivec2(int(at) % u_index_width, int(at) / u_index_width), 0).r);
      vec4 t0 = texelFetch(u_light_data, ivec2(0, li), 0);
      vec4 t1 = texelFetch(u_light_data, ivec2(1, li), 0);
      vec4 t2 = texelFetch(u_light_data, ivec2(2, li), 0);
      vec4 t3 = texelFetch(u_light_data, ivec2(3, li), 0);
      vec3 dl = t0.xyz - v_world;
      float d = length(dl);
      if (d >= t0.w) continue;
      vec3 l = dl / max(d, 1e-5);
      float att = pow(max(1.0 - d / t0.w, 0.0), max(t1.w, 0.0001));
      if (t2.w > -1.5) {
        float cd = dot(-l, t2.xyz);
        if (cd <= t2.w) continue;
        float edge = clamp((cd - t2.w) / max(1.0 - t2.w, 1e-4), 0.0, 1.0);
        att *= pow(edge, max(t3.y, 0.01) * 0.5);
      }
      color += shade(n, v, l, t1.rgb * att, base.rgb, f0, rough, t3.x);
    }
#endif
  }
  color += u_emission;
  float dist = length(v_world - u_cam_pos);
  color = mix(color, u_fog_color, fog_amount(dist));
  frag = vec4(linear_to_srgb(tonemap(color)), clamp(base.a, 0.0, 1.0));
}
)";

// Makes one triangle from gl_VertexID alone, so no vertex attributes are needed: ids 0, 1, 2 give
// (-1, -1), (3, -1), (-1, 3). That covers the whole -1..1 square without the diagonal seam of two
// triangles. With z and w both 1 the depth is exactly 1.0, the far plane. The depth buffer is
// cleared to the same 1.0, so a depth-tested draw needs a comparison that lets equal values pass;
// GL_LESS would reject it everywhere. As w is 1, v_ndc runs evenly over the target and is (0, 0)
// at its centre, which the fragment stages use to rebuild a direction.
const char* const SKY_VERT = R"(
out vec2 v_ndc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Stands before the piece that defines sky(), since GLSL needs a name declared before its use;
// that lets a sky function read TIME and v_ndc. Such a piece must not declare these names a second
// time, or the shader does not compile. u_inv_view_proj has to be the inverse of the
// view-projection used for the meshes, otherwise the sky slides against the scene when the camera
// turns. u_fog_sky is the share of fog laid over the sky, 0 for none.
const char* const SKY_FRAG_HEAD = R"(
in vec2 v_ndc;
out vec4 frag;
uniform mat4 u_inv_view_proj;
uniform vec3 u_cam_pos;
uniform float u_fog_sky;
uniform float TIME;
)";

// Needs sky() and COMMON before it. For the screen, the pixel is taken back to the near and far
// planes; subtracting the two points cancels the camera's position and leaves the view direction.
// In capture mode the direction comes from the face vectors instead, so v_ndc (0, 0) looks
// straight along u_face_fwd. A captured face stays linear, with no fog, exposure or tone mapping,
// because the mesh shader applies those after lighting and they would otherwise count twice. The
// distance 1e9 stands for infinity: depth fog reaches 1 there, so a u_fog_sky of 0.5 mixes in half
// the fog colour.
const char* const SKY_FRAG_MAIN = R"(
// 1: one face of the sky's cube map (forward + x * right + y * up), in linear light.
uniform int u_capture;
uniform vec3 u_face_fwd;
uniform vec3 u_face_right;
uniform vec3 u_face_up;
void main() {
  vec3 dir;
  if (u_capture != 0) {
    dir = normalize(u_face_fwd + v_ndc.x * u_face_right + v_ndc.y * u_face_up);
  } else {
    vec4 far_p = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
    vec4 near_p = u_inv_view_proj * vec4(v_ndc, -1.0, 1.0);
    dir = normalize(far_p.xyz / far_p.w - near_p.xyz / near_p.w);
  }
  vec3 color = sky(dir);
  if (u_capture != 0) {
    frag = vec4(max(color, vec3(0.0)), 1.0);
    return;
  }
  if (u_fog_on != 0) color = mix(color, u_fog_color, clamp(u_fog_sky, 0.0, 1.0) * fog_amount(1e9));
  frag = vec4(linear_to_srgb(tonemap(color)), 1.0);
}
)";

// GGX lobes for one roughness, importance sampled; each sample reads the mip
// level whose texels match its share of the lobe, so few samples stay smooth.
const char* const SKY_PREFILTER_FRAG = R"(
in vec2 v_ndc;
out vec4 frag;
uniform samplerCube u_env;
uniform vec3 u_face_fwd;
uniform vec3 u_face_right;
uniform vec3 u_face_up;
uniform float u_roughness;
uniform float u_env_size;
const int SAMPLES = 16;
const float PI = 3.14159265;
float radical_inverse(uint b) {
  b = (b << 16u) | (b >> 16u);
  b = ((b & 0x55555555u) << 1u) | ((b & 0xAAAAAAAAu) >> 1u);
  b = ((b & 0x33333333u) << 2u) | ((b & 0xCCCCCCCCu) >> 2u);
  b = ((b & 0x0F0F0F0Fu) << 4u) | ((b & 0xF0F0F0F0u) >> 4u);
  b = ((b & 0x00FF00FFu) << 8u) | ((b & 0xFF00FF00u) >> 8u);
  return float(b) * 2.3283064365386963e-10;
}
void main() {
  vec3 n = normalize(u_face_fwd + v_ndc.x * u_face_right + v_ndc.y * u_face_up);
  if (u_roughness <= 0.0) {
    frag = vec4(textureLod(u_env, n, 0.0).rgb, 1.0);
    return;
  }
  float a = max(u_roughness * u_roughness, 0.002);
  float a2 = a * a;
  vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 tx = normalize(cross(up, n));
  vec3 ty = cross(n, tx);
  float texel_sa = 4.0 * PI / (6.0 * u_env_size * u_env_size);
  vec3 sum = vec3(0.0);
  float wsum = 0.0;
  for (int i = 0; i < SAMPLES; ++i) {
    float phi = 2.0 * PI * (float(i) + 0.5) / float(SAMPLES);
    float xi = radical_inverse(uint(i));
    float cos_t = sqrt((1.0 - xi) / (1.0 + (a2 - 1.0) * xi));
    float sin_t = sqrt(max(1.0 - cos_t * cos_t, 0.0));
    vec3 h = tx * (sin_t * cos(phi)) + ty * (sin_t * sin(phi)) + n * cos_t;
    vec3 l = 2.0 * dot(n, h) * h - n;
    float ndl = dot(n, l);
    if (ndl <= 0.0) continue;
    float q = cos_t * cos_t * (a2 - 1.0) + 1.0;
    float pdf = a2 / (PI * q * q) * 0.25;
    float sample_sa = 1.0 / (float(SAMPLES) * pdf + 1e-4);
    float lod = max(0.5 * log2(sample_sa / texel_sa) + 1.0, 0.0);
    sum += textureLod(u_env, l, lod).rgb * ndl;
    wsum += ndl;
  }
  frag = vec4(sum / max(wsum, 1e-4), 1.0);
}
)";

// Irradiance over pi (so a white surface facing a uniform sky takes the sky's
// own light) from one small mip level of the sky's cube map, summed texel by texel.
const char* const SKY_IRRADIANCE_FRAG = R"(
in vec2 v_ndc;
out vec4 frag;
uniform samplerCube u_env;
uniform vec3 u_face_fwd;
uniform vec3 u_face_right;
uniform vec3 u_face_up;
uniform float u_src_level;
uniform int u_src_size;
const float PI = 3.14159265;
const vec3 FWD[6] = vec3[6](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1));
const vec3 RIGHT[6] = vec3[6](vec3(0, 0, -1), vec3(0, 0, 1), vec3(1, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0), vec3(-1, 0, 0));
const vec3 UP[6] = vec3[6](vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1), vec3(0, -1, 0), vec3(0, -1, 0));
void main() {
  vec3 n = normalize(u_face_fwd + v_ndc.x * u_face_right + v_ndc.y * u_face_up);
  float step_uv = 2.0 / float(u_src_size);
  vec3 sum = vec3(0.0);
  for (int f = 0; f < 6; ++f) {
    for (int j = 0; j < u_src_size; ++j) {
      float y = -1.0 + (float(j) + 0.5) * step_uv;
      for (int i = 0; i < u_src_size; ++i) {
        float x = -1.0 + (float(i) + 0.5) * step_uv;
        vec3 d = FWD[f] + x * RIGHT[f] + y * UP[f];
        float r2 = dot(d, d);
        vec3 dn = d * inversesqrt(r2);
        float c = dot(n, dn);
        if (c <= 0.0) continue;
        // The texel's solid angle: its area over the cube of its distance.
        float sa = step_uv * step_uv / (r2 * sqrt(r2));
        sum += textureLod(u_env, dn, u_src_level).rgb * (c * sa);
      }
    }
  }
  frag = vec4(sum / PI, 1.0);
}
)";

// d must be unit length, so d.y is the sine of the height above the horizon. The exponent is 1 /
// (curve * 10): at curve 0.1 it is 1, and d.y = 0.25 takes 0.75 of the horizon colour; at curve
// 0.05 it is 2 and takes about 0.56. The gradient is mixed in display space and then made linear,
// while sun_color is mixed in afterwards and so must already be linear. The sun's weight peaks at
// 0.8 in its centre: with sun_angle_max 30 and sun_curve 1, 15 degrees off gives 0.4. Clamping the
// dot product keeps acos defined.
const char* const PROCEDURAL_SKY = R"(
uniform vec3 sky_top_color;
uniform vec3 sky_horizon_color;
uniform float sky_curve;
uniform vec3 ground_bottom_color;
uniform vec3 ground_horizon_color;
uniform float ground_curve;
uniform vec3 sun_dir;
uniform vec3 sun_color;
uniform float sun_on;
uniform float sun_angle_max;
uniform float sun_curve;
vec3 sky(vec3 d) {
  vec3 c;
  if (d.y >= 0.0) {
    float t = pow(1.0 - d.y, 1.0 / max(sky_curve * 10.0, 0.01));
    c = mix(sky_top_color, sky_horizon_color, clamp(t, 0.0, 1.0));
  } else {
    float t = pow(1.0 + d.y, 1.0 / max(ground_curve * 10.0, 0.01));
    c = mix(ground_bottom_color, ground_horizon_color, clamp(t, 0.0, 1.0));
  }
  c = srgb_to_linear(c);
  if (sun_on > 0.5) {
    float ang = acos(clamp(dot(d, sun_dir), -1.0, 1.0));
    float amax = radians(max(sun_angle_max, 0.1));
    if (ang < amax) c = mix(c, sun_color, pow(1.0 - ang / amax, 1.0 / max(sun_curve, 0.001)) * 0.8);
  }
  return c;
}
)";

}  // namespace engine::gl_shaders
