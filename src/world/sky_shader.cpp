/*
 * Holds the GLSL of the sky as one string, hands out materials that run it and recognises such
 * materials again. For a view direction the shader starts from a vertical gradient and lays haze,
 * sun, moon, stars and clouds over it in that order. Sun, moon and stars add light, while haze and
 * clouds mix towards their own colour, so clouds drawn last cover the discs and stars behind them.
 * Moving a block in the sky function therefore changes what hides what. The text relies on the
 * engine for TIME and srgb_to_linear, which it does not define.
 */
#include "world/sky_shader.h"

namespace {

// Hashes and noise use no sine, so that large coordinates keep their
// precision and show no banding.
const char* const SKY_GLSL = R"GLSL(
uniform vec3 sky_top = vec3(0.20, 0.55, 0.92);
uniform vec3 sky_horizon = vec3(0.62, 0.84, 0.98);
uniform vec3 ground_horizon = vec3(0.50, 0.76, 0.94);
uniform vec3 ground_bottom = vec3(0.20, 0.55, 0.92);
uniform float sky_curve = 0.15;
uniform float ground_curve = 0.15;

uniform bool clouds_on = true;
uniform float cloud_amount = 0.42;
uniform vec3 cloud_top = vec3(1.0, 1.0, 1.0);
uniform vec3 cloud_bottom = vec3(0.82, 0.86, 0.94);
uniform float cloud_drift = 0.0016;

uniform bool haze_on = true;
uniform vec3 haze_color = vec3(0.60, 0.78, 0.93);
uniform float haze_strength = 0.22;
uniform float haze_height = 9.0;

uniform bool stars_on = false;
uniform float stars_amount = 1.0;

uniform bool sun_on = true;
uniform vec3 sun_dir = vec3(0.0, 0.7, 0.7);
uniform vec3 sun_color = vec3(1.0, 0.96, 0.88);
uniform float sun_size = 0.9976;
uniform float sun_edge = 0.9945;
uniform float sun_glow_falloff = 220.0;

uniform bool moon_on = false;
uniform vec3 moon_dir = vec3(0.0, -0.7, -0.7);
uniform vec3 moon_color = vec3(0.92, 0.94, 1.0);
uniform float moon_size = 0.9988;
uniform float moon_edge = 0.9970;
uniform float moon_glow_falloff = 120.0;
uniform float moon_phase = 0.0;

float hash(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

float hash3(vec3 p) {
  vec3 q = fract(p * 0.1031);
  q += dot(q, q.zyx + 31.32);
  return fract((q.x + q.y) * q.z);
}

float value_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 w = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  float a = hash(i);
  float b = hash(i + vec2(1.0, 0.0));
  float c = hash(i + vec2(0.0, 1.0));
  float d = hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

float fbm(vec2 p) {
  float sum = 0.0;
  float amp = 0.5;
  for (int i = 0; i < 5; ++i) {
    sum += amp * value_noise(p);
    p = 2.03 * vec2(0.8 * p.x - 0.6 * p.y, 0.6 * p.x + 0.8 * p.y) + vec2(17.31, 9.77);
    amp *= 0.5;
  }
  return sum;
}

// A Hermite step whose edges may come in either order (or meet).
float soft_step(float e0, float e1, float x) {
  float lo = min(e0, e1);
  float hi = max(max(e0, e1), lo + 1e-6);
  return smoothstep(lo, hi, x);
}

vec3 unit_or_up(vec3 v) {
  float l = length(v);
  return l > 1e-6 ? v / l : vec3(0.0, 1.0, 0.0);
}

vec3 moon_disc(vec3 d, vec3 md, float core) {
  vec3 up = abs(md.y) > 0.95 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
  vec3 right = normalize(cross(up, md));
  vec3 up2 = cross(md, right);
  float s = sqrt(max(1.0 - moon_size * moon_size, 0.0001));
  vec2 u = vec2(dot(d, right), dot(d, up2)) / s;

  // Seas, then craters in cells of a ninth of the disc radius.
  float relief = -0.16 * smoothstep(0.42, 0.62, fbm(1.7 * u + 31.4));
  vec2 cell = floor(9.0 * u);
  vec2 f = fract(9.0 * u);
  if (hash(cell) > 0.62) {
    vec2 centre = vec2(hash(cell + 3.1), hash(cell + 7.7));
    float r0 = mix(0.14, 0.30, hash(cell + 11.3));
    float r = length(f - centre);
    relief -= 0.20 * (1.0 - smoothstep(0.55 * r0, r0, r));
    relief += 0.14 * smoothstep(0.8 * r0, r0, r) * (1.0 - smoothstep(r0, 1.25 * r0, r));
  }

  float lit = 1.0;
  if (moon_phase > 0.001) {
    float x = mix(-1.15, 1.15, moon_phase);
    lit = smoothstep(x - 0.06, x + 0.06, u.x);
  }
  vec3 mcol = srgb_to_linear(moon_color);
  return (mcol + vec3(relief * core)) * core * lit * 0.85;
}

vec3 sky(vec3 d) {
  vec3 top = srgb_to_linear(sky_top);
  vec3 shor = srgb_to_linear(sky_horizon);
  vec3 ghor = srgb_to_linear(ground_horizon);
  vec3 gbot = srgb_to_linear(ground_bottom);

  // One continuous function of |y| on both half-spheres, brightest on the horizon.
  float h = abs(d.y);
  bool above = d.y > 0.0;
  float c = above ? sky_curve : ground_curve;
  float t = pow(max(1.0 - h, 0.0), max(0.05, 1.0 - c));
  vec3 col = mix(above ? top : gbot, shor, t);
  col = mix(col, 0.5 * (shor + ghor), 0.5 * smoothstep(0.85, 1.0, t));

  if (haze_on) {
    float band = 1.0 - smoothstep(0.0, max(haze_height, 1e-4), h * 57.29578);
    col = mix(col, srgb_to_linear(haze_color), band * haze_strength);
  }

  if (sun_on) {
    vec3 sd = unit_or_up(sun_dir);
    float a = dot(d, sd);
    float core = soft_step(sun_edge, sun_size, a);
    float halo = pow(max(a, 0.0), sun_glow_falloff);
    float low = smoothstep(-0.12, 0.20, sd.y);
    col += vec3(1.0, 0.98, 0.92) * core * 1.4 * low;
    col += srgb_to_linear(sun_color) * halo * 0.18 * low;
  }

  if (moon_on) {
    vec3 md = unit_or_up(moon_dir);
    float m = dot(d, md);
    float core = soft_step(moon_edge, moon_size, m);
    float halo = pow(max(m, 0.0), moon_glow_falloff);
    float lowm = smoothstep(-0.12, 0.20, md.y);
    if (core > 0.001) col += moon_disc(d, md, core) * lowm;
    col += srgb_to_linear(moon_color) * halo * 0.10 * lowm;
  }

  // Hashing the direction itself spreads the stars evenly over the sphere.
  if (stars_on && stars_amount > 0.01 && d.y > 0.0) {
    vec3 q = 190.0 * d;
    vec3 cell = floor(q);
    if (hash3(cell) >= 0.997) {
      vec3 centre = cell + vec3(hash3(cell + 1.7), hash3(cell + 5.3), hash3(cell + 9.1));
      float bright = mix(0.35, 1.0, hash3(cell + 13.7));
      col += vec3(1.0, 1.0, 0.97) * (1.0 - smoothstep(0.0, 0.55, length(q - centre))) * bright *
             smoothstep(0.0, 0.18, d.y) * stars_amount;
    }
  }

  // A flat layer seen from below; the stretch near the horizon stays bounded.
  if (clouds_on && d.y > 0.002) {
    float rise = smoothstep(0.14, 0.34, d.y);
    if (rise > 0.0) {  // below that the mask is zero: skip the noise
      float yy = mix(d.y, max(d.y, 0.16), 1.0 - smoothstep(0.16, 0.30, d.y));
      vec2 p = d.xz / yy + TIME * cloud_drift * vec2(1.0, 0.35);
      float n = 0.75 * fbm(0.85 * p) + 0.25 * fbm(2.6 * p);
      float th = mix(0.72, 0.34, cloud_amount);
      float mask = smoothstep(th, th + 0.26, n) * rise * (1.0 - 0.30 * smoothstep(0.82, 1.0, d.y));
      float shade = clamp(2.4 * (n - th), 0.0, 1.0);
      col = mix(col, mix(srgb_to_linear(cloud_bottom), srgb_to_linear(cloud_top), shade), mask);
    }
  }
  return col;
}
)GLSL";

}  // namespace

const QString& SkyShader::code() {
  // Converted once, on the first call, and then shared for the life of the process; is_sky_shader
  // relies on this one string for its quick comparison. The conversion reads the source as
  // Latin-1, so the GLSL, comments included, should stay plain ASCII.
  static const QString text = QString::fromLatin1(SKY_GLSL);
  return text;
}

// Uniforms start at the defaults written in the GLSL, so a caller sets only what differs. The
// names in the text are the parameter names, so renaming a uniform there also means renaming it
// wherever it is set.
engine::ShaderMaterialPtr SkyShader::create_material() { return engine::ShaderMaterial::create(code()); }

// Goes by the code a material runs and not by who created it, so one built elsewhere from the same
// text also counts. Null and other kinds of material give false.
bool SkyShader::is_sky_shader(const engine::Material* material) {
  // The kind must be tested first, because the static_cast below does no check of its own.
  if (!material || material->kind() != engine::Material::Kind::Shader) return false;
  const QString& c = static_cast<const engine::ShaderMaterial*>(material)->code();
  // Materials made here share the text's storage; compare the text only otherwise.
  return c.constData() == code().constData() || c == code();
}
