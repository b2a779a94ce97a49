/*
 * Puts a counting function in front of a fixed set of OpenGL functions; each adds one to a shared
 * map under the function's name and then passes its arguments on. Tests call Start() once GLEW has
 * loaded its pointers, Reset() before the part to measure and Count() after it. A function that
 * has no wrapper here reads as zero however often it is called.
 */
#include "tests/support/GLCallCounter.h"

#include <GL/glew.h>

namespace {

// The map is created on first use, so a wrapped call made during static initialization still finds
// it.
std::map<std::string, int>& Counts() {
  static std::map<std::string, int> counts;
  return counts;
}

void Hit(const char* function) { ++Counts()[function]; }

}  // namespace

// With --wrap the linker sends calls of name to __wrap_name and resolves __real_name to the
// library's function. Each function listed below therefore also needs its own --wrap option.
#define WRAP_GL11(name, params, args)    \
  extern "C" void __real_##name params;  \
  extern "C" void __wrap_##name params { \
    Hit(#name);                          \
    __real_##name args;                  \
  }

WRAP_GL11(glEnable, (GLenum cap), (cap))
WRAP_GL11(glDisable, (GLenum cap), (cap))
WRAP_GL11(glCullFace, (GLenum mode), (mode))
WRAP_GL11(glBlendFunc, (GLenum s, GLenum d), (s, d))
WRAP_GL11(glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
WRAP_GL11(glClear, (GLbitfield mask), (mask))
WRAP_GL11(glBindTexture, (GLenum target, GLuint texture), (target, texture))
WRAP_GL11(glDepthMask, (GLboolean flag), (flag))
WRAP_GL11(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
WRAP_GL11(glDepthRange, (GLclampd n, GLclampd f), (n, f))

#define WRAP_GLEW(pointer, type, name, params, args) \
  type original_##name = nullptr;                    \
  void GLAPIENTRY counting_##name params {           \
    Hit(#name);                                      \
    original_##name args;                            \
  }

namespace {
// The saved pointers stay null until Start() fills them, so a counting function must not be called
// earlier.
WRAP_GLEW(__glewBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer, (GLenum t, GLuint f), (t, f))
WRAP_GLEW(__glewActiveTexture, PFNGLACTIVETEXTUREPROC, glActiveTexture, (GLenum unit), (unit))
WRAP_GLEW(__glewBindBuffer, PFNGLBINDBUFFERPROC, glBindBuffer, (GLenum t, GLuint b), (t, b))
WRAP_GLEW(__glewEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray, (GLuint index),
          (index))
WRAP_GLEW(__glewDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray, (GLuint index),
          (index))
WRAP_GLEW(__glewUseProgram, PFNGLUSEPROGRAMPROC, glUseProgram, (GLuint program), (program))
WRAP_GLEW(__glewUniform1i, PFNGLUNIFORM1IPROC, glUniform1i, (GLint location, GLint value), (location, value))
WRAP_GLEW(__glewBindBufferBase, PFNGLBINDBUFFERBASEPROC, glBindBufferBase, (GLenum t, GLuint i, GLuint b), (t, i, b))
WRAP_GLEW(__glewBufferData, PFNGLBUFFERDATAPROC, glBufferData, (GLenum t, GLsizeiptr s, const void* d, GLenum u),
          (t, s, d, u))
}  // namespace

namespace GLCallCounter {

void Start() {
  // The first saved pointer doubles as the mark that the swap is done. A second swap would save
  // the counting functions as the originals, and each would then call itself without end.
  if (original_glBindFramebuffer) return;
  original_glBindFramebuffer = __glewBindFramebuffer;
  __glewBindFramebuffer = counting_glBindFramebuffer;
  original_glActiveTexture = __glewActiveTexture;
  __glewActiveTexture = counting_glActiveTexture;
  original_glBindBuffer = __glewBindBuffer;
  __glewBindBuffer = counting_glBindBuffer;
  original_glEnableVertexAttribArray = __glewEnableVertexAttribArray;
  __glewEnableVertexAttribArray = counting_glEnableVertexAttribArray;
  original_glDisableVertexAttribArray = __glewDisableVertexAttribArray;
  __glewDisableVertexAttribArray = counting_glDisableVertexAttribArray;
  original_glUseProgram = __glewUseProgram;
  __glewUseProgram = counting_glUseProgram;
  original_glUniform1i = __glewUniform1i;
  __glewUniform1i = counting_glUniform1i;
  original_glBindBufferBase = __glewBindBufferBase;
  __glewBindBufferBase = counting_glBindBufferBase;
  original_glBufferData = __glewBufferData;
  __glewBufferData = counting_glBufferData;
}

// Clears only the counts; the wrappers stay installed.
void Reset() { Counts().clear(); }

int Count(const std::string& function) {
  // Looks up with find(), as operator[] would add an entry for every name asked about.
  auto found = Counts().find(function);
  return found == Counts().end() ? 0 : found->second;
}

}  // namespace GLCallCounter
