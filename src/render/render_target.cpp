// The arena's offscreen target and its stretch onto the window (see render_target.h).
#include "render/render_target.h"

#include <cstdio>
#include <cstdlib>

#include "render/gl_util.h"

namespace render {

namespace {

// One triangle over the viewport, its corners from gl_VertexID: no vertex buffer to keep.
const char* kStretchVs = R"(#version 300 es
precision highp float;
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// Alpha is written as 1 whatever the target holds, so translucent draws in the arena cannot leave
// the window's pixels partly transparent.
const char* kStretchFs = R"(#version 300 es
precision mediump float;
in highp vec2 v_uv;
uniform sampler2D u_scene;
out vec4 o;
void main() { o = vec4(texture(u_scene, v_uv).rgb, 1.0); })";

}  // namespace

// The environment is read on the first call only; later calls return the same value, so a change
// made while running has no effect.
float ArenaRenderScale() {
  static const float scale = [] {
    float s = 0.7f;
    if (const char* text = std::getenv("DIALBRAWL_RENDER_SCALE")) {
      char* end = nullptr;
      const float v = std::strtof(text, &end);
      // The whole text has to be a number: "0.5" is taken, while "0.5x" stops short of the end and
      // "2" is out of range, so both print the message and keep 0.7.
      if (end != text && *end == '\0' && v >= 0.25f && v <= 1.0f)
        s = v;
      else
        std::fprintf(stderr, "dialbrawl: DIALBRAWL_RENDER_SCALE wants a number from 0.25 to 1, not \"%s\"\n", text);
    }
    return s;
  }();
  return scale;
}

RenderTarget::~RenderTarget() {
  Free();
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

// Zeroing the names makes a second call harmless, and a size of 0 x 0 matches no request Begin
// accepts, so the next one makes the target anew. The program and vertex array do not depend on
// the size and stay.
void RenderTarget::Free() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

// The caller reads previous_ first, because this binds its own framebuffer for the check and then
// puts that one back.
bool RenderTarget::Make(int width, int height) {
  Free();
  if (!program_) {
    std::string error;
    program_ = CompileProgram(kStretchVs, kStretchFs, error);
    if (!program_) {
      std::fprintf(stderr, "dialbrawl: the arena is drawn at full size: %s\n", error.c_str());
      return false;
    }
    glGenVertexArrays(1, &vao_);
  }
  glGenTextures(1, &color_);
  glBindTexture(GL_TEXTURE_2D, color_);
  // Storage made this way cannot be resized, which is why a new size starts with Free and a new
  // texture.
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Under the default repeat, linear filtering would blend the opposite edge into the arena's
  // border pixels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_));
  if (!complete) {
    std::fprintf(stderr, "dialbrawl: no offscreen target of %d x %d: the arena is drawn at full size\n", width, height);
    Free();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void RenderTarget::Reserve(int width, int height) {
  if (failed_ || width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_);
  if (!Make(width, height)) failed_ = true;
}

bool RenderTarget::Begin(int width, int height) {
  if (failed_ || width <= 0 || height <= 0) return false;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_);
  if ((width != width_ || height != height_) && !Make(width, height)) {
    failed_ = true;
    return false;
  }
  // Needed after a fresh Make too, which leaves the previous framebuffer bound.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
  return true;
}

// Call it only after a Begin that returned true, which sets previous_ and guarantees the program.
// Depth test, blending and culling are left off afterwards.
void RenderTarget::Present(int x, int y, int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_));
  glViewport(x, y, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(program_);  // its sampler stays at unit 0
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, color_);
  glBindVertexArray(vao_);
  // Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3): the viewport keeps the square where
  // v_uv runs from 0 to 1.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace render
