/*
 * Compiles, links and feeds GLSL programs. build compiles both stages and links them, leaving the
 * id at 0 on failure. uniform remembers the locations it looks up, and set_parameter uses a table
 * of active uniform types to convert a variant to what the shader declares. Both tables belong to
 * the current id, so release empties them with it. glUniform calls act on the program in use, so
 * use() must come before set_parameter.
 */
#include "engine/render/gl_program.h"

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/math/color.h"
#include "engine/math/math.h"

#include <QColor>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Returns 0 on failure. GLSL wants the version line first, so it is put in front here and the
// sources must not carry their own.
GLuint compile_stage(QOpenGLExtraFunctions* gl, GLenum type, const QByteArray& src, const char* what) {
  const GLuint s = gl->glCreateShader(type);
  const QByteArray full = QByteArray("#version 330 core\n") + src;
  const char* p = full.constData();
  gl->glShaderSource(s, 1, &p, nullptr);
  gl->glCompileShader(s);
  GLint ok = 0;
  gl->glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    gl->glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
    print_error(QStringLiteral("Renderer: %1 shader does not compile: %2").arg(QString::fromLatin1(what), QString::fromUtf8(log).trimmed()));
    gl->glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

bool GLProgram::build(QOpenGLExtraFunctions* gl, const QByteArray& vertex, const QByteArray& fragment, const char* what) {
  // Frees an earlier program first, so build can be called again; a failed rebuild leaves no
  // program.
  release();
  _gl = gl;
  const GLuint v = compile_stage(gl, GL_VERTEX_SHADER, vertex, what);
  const GLuint f = compile_stage(gl, GL_FRAGMENT_SHADER, fragment, what);
  if (!v || !f) {
    if (v) gl->glDeleteShader(v);
    if (f) gl->glDeleteShader(f);
    return false;
  }
  const GLuint p = gl->glCreateProgram();
  gl->glAttachShader(p, v);
  gl->glAttachShader(p, f);
  gl->glLinkProgram(p);
  // GL keeps a deleted shader while it is attached, so both stages go when the program does.
  gl->glDeleteShader(v);
  gl->glDeleteShader(f);
  GLint ok = 0;
  gl->glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    gl->glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
    print_error(QStringLiteral("Renderer: %1 program does not link: %2").arg(QString::fromLatin1(what), QString::fromUtf8(log).trimmed()));
    gl->glDeleteProgram(p);
    return false;
  }
  _id = p;
  return true;
}

void GLProgram::release() {
  if (_id && _gl) _gl->glDeleteProgram(_id);
  _id = 0;
  _locations.clear();
  _types.clear();
}

GLint GLProgram::uniform(const char* name) {
  if (!_id) return -1;
  // Wraps name without copying for the lookup; the insert below makes its own copy, since the key
  // must outlive the caller's string.
  const QByteArray key = QByteArray::fromRawData(name, qsizetype(std::strlen(name)));
  auto it = _locations.constFind(key);
  if (it != _locations.constEnd()) return it.value();
  const GLint l = _gl->glGetUniformLocation(_id, name);
  _locations.insert(QByteArray(name), l);
  return l;
}

void GLProgram::set_parameter(const QString& name, const QVariant& v) {
  if (!_id) return;
  if (_types.isEmpty()) {
    GLint n = 0;
    _gl->glGetProgramiv(_id, GL_ACTIVE_UNIFORMS, &n);
    for (GLint i = 0; i < n; ++i) {
      char nm[256];
      GLsizei len = 0;
      GLint size = 0;
      GLenum type = 0;
      _gl->glGetActiveUniform(_id, GLuint(i), sizeof(nm), &len, &size, &type, nm);
      _types.insert(QByteArray(nm, len), type);
    }
    // The placeholder marks a program without active uniforms as examined, so later calls do not
    // query GL again.
    if (_types.isEmpty()) _types.insert(QByteArray(), 0);
  }
  const QByteArray key = name.toUtf8();
  const GLenum type = _types.value(key, 0);
  if (!type) return;
  const GLint l = uniform(key.constData());
  if (l < 0) return;
  // Components the value lacks keep these defaults: a vec3 sent to a vec4 uniform gets w = 1.
  float f[4] = {0, 0, 0, 1};
  const int t = v.typeId();
  if (t == qMetaTypeId<glm::vec3>()) {
    const vec3 x = v.value<glm::vec3>();
    f[0] = x.x, f[1] = x.y, f[2] = x.z;
  } else if (t == qMetaTypeId<Color>()) {
    const Color c = v.value<Color>();
    f[0] = c.r, f[1] = c.g, f[2] = c.b, f[3] = c.a;
  } else if (t == QMetaType::QColor) {
    const QColor c = v.value<QColor>();
    f[0] = float(c.redF()), f[1] = float(c.greenF()), f[2] = float(c.blueF()), f[3] = float(c.alphaF());
  } else if (t == QMetaType::QVariantList) {
    const QVariantList lst = v.toList();
    for (int i = 0; i < lst.size() && i < 4; ++i) f[i] = float(lst[i].toDouble());
  } else if (t == QMetaType::Bool) {
    f[0] = v.toBool() ? 1.0f : 0.0f;
  } else {
    bool ok = false;
    f[0] = float(v.toDouble(&ok));
    if (!ok) return;
  }
  switch (type) {
    case GL_BOOL:
    // Rounded, not cut off: 2.6 reaches an int uniform as 3.
    case GL_INT: _gl->glUniform1i(l, int(std::lround(f[0]))); break;
    case GL_FLOAT: _gl->glUniform1f(l, f[0]); break;
    case GL_FLOAT_VEC2: _gl->glUniform2f(l, f[0], f[1]); break;
    case GL_FLOAT_VEC3: _gl->glUniform3f(l, f[0], f[1], f[2]); break;
    case GL_FLOAT_VEC4: _gl->glUniform4f(l, f[0], f[1], f[2], f[3]); break;
    default: break;
  }
}

}  // namespace engine
