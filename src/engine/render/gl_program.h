#pragma once

#include <QByteArray>
#include <QHash>
#include <QOpenGLExtraFunctions>
#include <QString>
#include <QVariant>

namespace engine {

// A linked GLSL 3.30 program with its uniform locations looked up once.
class GLProgram {
public:
  // Compiles and links; false (with the compiler's words on the console) when it fails.
  bool build(QOpenGLExtraFunctions* gl, const QByteArray& vertex, const QByteArray& fragment, const char* what);
  void release();
  GLuint id() const { return _id; }
  bool ok() const { return _id != 0; }
  void use() const { _gl->glUseProgram(_id); }
  QOpenGLExtraFunctions* gl() const { return _gl; }

  // -1 for a uniform the program does not have (GL then ignores the upload).
  GLint uniform(const char* name);
  // A parameter value converted to the uniform's own type: bool and integers
  // to int, reals to float, vectors, colours and number lists to vec2..vec4.
  void set_parameter(const QString& name, const QVariant& value);

private:
  QOpenGLExtraFunctions* _gl = nullptr;
  GLuint _id = 0;
  QHash<QByteArray, GLint> _locations;
  QHash<QByteArray, GLenum> _types;  // filled on the first set_parameter
};

}  // namespace engine
