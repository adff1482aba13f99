// Small OpenGL ES 3.0 helpers: shader programs, matrices, textures.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace render {

// Column-major 4x4 matrix, as GL takes it.
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 Identity() { return {}; }
  static Mat4 TRS(pf::Vec3 t, pf::Quat r, pf::Vec3 s);
  // Left-handed view space (x right, y up, z forward) to GL clip space.
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
  static Mat4 View(pf::Vec3 eye, pf::Quat rotation);
  Mat4 operator*(const Mat4& o) const;
  pf::Vec3 TransformPoint(pf::Vec3 p) const;
  pf::Vec3 TransformDir(pf::Vec3 d) const;
  bool Invert(Mat4& out) const;
  // Upper 3x3 of the inverse transpose, for normals under non-uniform scale.
  void NormalMatrix(float out[9]) const;
  // Clip-space position (x, y, z, w).
  void Project(pf::Vec3 p, float out[4]) const;
};

// A linked program from GLSL ES 3.0 sources. With a cache folder set, a program linked once is
// kept there as the driver's binary and loaded from it on later starts, skipping the compiler
// (a driver update makes the binary refused, and the program is compiled again).
GLuint CompileProgram(const char* vertex, const char* fragment, std::string& error);
// "" (the default) keeps no binaries. Set before the first CompileProgram.
void SetProgramCacheDir(std::string dir);

// While one is open, CompileProgram returns a program's name at once and leaves its compile
// and link to Advance: a driver that compiles beside the game (KHR_parallel_shader_compile)
// gets them all at once; another one a frame, so that the browser's GPU process compiles each
// between the page's frames instead of the page waiting for all of them in one. Nothing may
// draw with those programs until Finish says they linked. One open at a time.
class ProgramBatch {
 public:
  // `driverCompilesInParallel`: the host's answer (desktop::DriverCompilesInParallel).
  explicit ProgramBatch(bool driverCompilesInParallel);
  // Finishes and frees what was not finished.
  ~ProgramBatch();
  ProgramBatch(const ProgramBatch&) = delete;
  ProgramBatch& operator=(const ProgramBatch&) = delete;
  // Later CompileProgram calls compile and link at once again.
  void Close();
  // Moves the programs on without waiting for the compiler: true once every one has been sent
  // and, where the driver can say, every link has ended; then Finish waits for nothing more.
  bool Advance();
  // Hands every program left to the driver now, asking nothing: a page whose start-up has a
  // good deal of other work to do before it draws lets the GPU process compile them meanwhile.
  void SendAll();
  // Sends what is left and waits for every link; false, with the first failure's log in
  // `error`, when a program did not link (the failed ones are deleted).
  bool Finish(std::string& error);
  // As Finish, but stops once `timeUp` says so after a program, `done` false: the next call goes
  // on with those left (each one's link asked of the driver costs the page a wait). False once
  // one failed, with why in `error`, when the last has ended.
  bool FinishSome(const std::function<bool()>& timeUp, bool& done, std::string& error);

 private:
  struct Job {
    GLuint program = 0, vs = 0, fs = 0;
    std::string vertex, fragment;
    std::string binaryPath;  // where to keep its binary once linked ("" for nowhere)
  };
  friend GLuint CompileProgram(const char*, const char*, std::string&);
  // Hands the job's shaders and link to the driver, asking nothing of how they went.
  static void Send(Job& job);
  // The linked program, its shaders freed and its binary kept; 0 and why when it did not link.
  static GLuint End(Job& job, std::string& error);
  std::vector<Job> jobs_;
  size_t sent_ = 0;        // jobs_ before this one are with the driver
  size_t ended_ = 0;       // jobs_ before this one have been ended
  bool failed_ = false;    // one of those ended did not link, and failure_ says why
  std::string failure_;
  bool parallel_ = false;  // the driver compiles beside the game and says when a link has ended
  bool open_ = true;
};
GLuint MakeTexture(int width, int height, const std::vector<uint8_t>& rgba, bool repeat, bool mipmaps);
// A texture of `width` x `height` with no pixels yet (`internalFormat` GL_R8 or GL_RGBA8, its
// `format` GL_RED or GL_RGBA), to be written or drawn into: one level, linear, clamped at its
// edges. Left bound.
GLuint MakeBlankTexture(int width, int height, GLint internalFormat, GLenum format);
// RGBA pixels and every smaller level down to 1 x 1, each a box filter of the one before;
// no GL, so it may be made on any thread.
std::vector<std::vector<uint8_t>> MipChain(int width, int height, std::vector<uint8_t> rgba);
// A texture from a whole chain, trilinear-ready.
GLuint MakeTexture(int width, int height, const std::vector<std::vector<uint8_t>>& levels, bool repeat);

}  // namespace render
