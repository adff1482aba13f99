// Shader compilation, matrices and texture upload.
#include "render/gl_util.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace render {

// The first three columns are the axes scaled and then rotated, the last is the translation, so a
// point goes through scale, rotation and translation in that order. With `s` {2, 1, 1}, no
// rotation and `t` {5, 0, 0}, x = 1 lands on 2 + 5 = 7.
Mat4 Mat4::TRS(pf::Vec3 t, pf::Quat r, pf::Vec3 s) {
  pf::Vec3 x = r * pf::Vec3{s.x, 0, 0}, y = r * pf::Vec3{0, s.y, 0}, z = r * pf::Vec3{0, 0, s.z};
  Mat4 o;
  o.m[0] = x.x, o.m[1] = x.y, o.m[2] = x.z, o.m[3] = 0;
  o.m[4] = y.x, o.m[5] = y.y, o.m[6] = y.z, o.m[7] = 0;
  o.m[8] = z.x, o.m[9] = z.y, o.m[10] = z.z, o.m[11] = 0;
  o.m[12] = t.x, o.m[13] = t.y, o.m[14] = t.z, o.m[15] = 1;
  return o;
}

// Divides by `aspect` and by farZ - nearZ, so neither may be zero. After the division by w, depth
// is -1 at the near plane and 1 at the far one: with near 1 and far 3, m[10] is 2 and m[14] is -3,
// so z = 1 gives -1 / 1 and z = 3 gives 3 / 3.
Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
  float f = 1.0f / std::tan(fovYDegrees * pf::kDeg2Rad / 2);
  Mat4 o;
  for (float& v : o.m) v = 0;
  o.m[0] = f / aspect;
  o.m[5] = f;
  // View z grows forward; clip w = z.
  o.m[10] = (farZ + nearZ) / (farZ - nearZ);
  o.m[11] = 1;
  o.m[14] = -2 * farZ * nearZ / (farZ - nearZ);
  return o;
}

// The inverse of a TRS with unit scale, built directly rather than through Invert. The eye's
// offset is turned by the inverse rotation as well, because points are moved to the eye first and
// turned after. With no rotation and the eye at z = 5, a point at z = 7 comes out at z = 2.
Mat4 Mat4::View(pf::Vec3 eye, pf::Quat rotation) {
  pf::Quat inv = rotation.Inverse();
  pf::Vec3 r = inv * pf::Vec3{1, 0, 0}, u = inv * pf::Vec3{0, 1, 0}, f = inv * pf::Vec3{0, 0, 1};
  Mat4 o;
  o.m[0] = r.x, o.m[1] = r.y, o.m[2] = r.z, o.m[3] = 0;
  o.m[4] = u.x, o.m[5] = u.y, o.m[6] = u.z, o.m[7] = 0;
  o.m[8] = f.x, o.m[9] = f.y, o.m[10] = f.z, o.m[11] = 0;
  pf::Vec3 t = inv * (-eye);
  o.m[12] = t.x, o.m[13] = t.y, o.m[14] = t.z, o.m[15] = 1;
  return o;
}

// Column c of the product is this matrix applied to column c of `o`, so `o` acts on a point first:
// parent * local places a child. The sum goes into a separate `r`, so the result may be assigned
// to either operand.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

// Takes w as 1 and drops the w that comes out, which is right for affine matrices such as those of
// TRS and View. A Perspective matrix needs Project, which keeps w.
pf::Vec3 Mat4::TransformPoint(pf::Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Column 3 is left out, so a translation does not shift a direction. Scale still applies, so a
// unit vector may come out with another length.
pf::Vec3 Mat4::TransformDir(pf::Vec3 d) const {
  return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
          m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

// The division by w is left to the caller. After Perspective, w is the view-space z, which is zero
// or negative for a point level with or behind the eye.
void Mat4::Project(pf::Vec3 p, float out[4]) const {
  for (int r = 0; r < 4; ++r) out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
}

// Inverts by cofactors: `inv` gets the adjugate, which is then divided by the determinant. `out`
// is written after the last read of `m`, so it may be this same matrix, and it keeps its old value
// when the result is false.
bool Mat4::Invert(Mat4& out) const {
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Column 0 of the matrix times row 0 of the adjugate gives the determinant without working out
  // more cofactors.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The limit is absolute, so very small scales count as singular too: a uniform scale of 1e-6 has
  // a determinant near 1e-18 and passes, one of 1e-7 has 1e-21 and is refused.
  if (std::fabs(det) < 1e-20f) return false;
  for (int i = 0; i < 16; ++i) out.m[i] = inv[i] / det;
  return true;
}

void Mat4::NormalMatrix(float out[9]) const {
  // Cofactors of the upper 3x3 are its inverse transpose up to a scale, which the shader normalises away.
  const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  float co[9] = {e * i - f * h, -(d * i - f * g), d * h - e * g, -(b * i - c * h), a * i - c * g,
                 -(a * h - b * g), b * f - c * e, -(a * f - c * d), a * e - b * d};
  // co is row-major cofactor matrix C; the inverse transpose is C / det; store column-major.
  // Only det's sign matters: a mirroring scale must not turn the normals inside out.
  const float det = a * co[0] + b * co[1] + c * co[2];
  // Example: a scale of {-1, 1, 1} has cofactors 1, -1, -1 on the diagonal and a determinant of
  // -1. Flipped they are -1, 1, 1, the true inverse transpose. A zero determinant does no harm
  // here, as nothing is divided by it.
  if (det < 0)
    for (float& x : co) x = -x;
  out[0] = co[0], out[1] = co[3], out[2] = co[6];
  out[3] = co[1], out[4] = co[4], out[5] = co[7];
  out[6] = co[2], out[7] = co[5], out[8] = co[8];
}

#ifndef GL_COMPLETION_STATUS_KHR
// The token belongs to an extension, so a core ES 3.0 header may lack it. Advance asks for it only
// when the batch was told the driver compiles in parallel.
#define GL_COMPLETION_STATUS_KHR 0x91B1
#endif


namespace {
// Does not ask for the compile status, which could block until the compiler is done;
// ProgramBatch::End asks later, and only when the link failed.
GLuint StartShader(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}


// The batch that CompileProgram queues into, or null when programs are to be built at once. It
// returns a reference so that the constructor and Close can set it.
ProgramBatch*& OpenBatch() {
  static ProgramBatch* open = nullptr;
  return open;
}

// The cache folder without a slash at its end, since BinaryPath puts one in. Empty means no cache.
std::string& CacheDir() {
  static std::string dir;
  return dir;
}

// The file a program's binary is kept in: named after its sources and the driver that made it.
std::string BinaryPath(const char* vertex, const char* fragment) {
  // The driver's strings go into the hash with the sources, so a changed shader or driver leads to
  // another file name instead of a stale binary.
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  // A null text, which glGetString may return, is hashed as an empty one.
  auto mix = [&h](const char* text) {
    for (const char* c = text ? text : ""; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    h = (h ^ 0xffu) * 1099511628211ull;  // keeps "ab" + "c" apart from "a" + "bc"
  };
  mix(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  mix(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  mix(vertex);
  mix(fragment);
  char name[32];
  // Sixteen hex digits with the slash and ".bin" make 21 characters and the terminator, which fits
  // in `name`.
  std::snprintf(name, sizeof name, "/%016llx.bin", static_cast<unsigned long long>(h));
  return CacheDir() + name;
}

// Waits for the link to end if it is still running, so it is kept out of Send and Advance.
bool Linked(GLuint p) {
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  return ok != 0;
}

// The largest program binary kept: drivers write tens or hundreds of kilobytes; a larger file
// is damaged or not ours, and is compiled again rather than read.
constexpr std::uintmax_t kMaxBinaryBytes = 64u << 20;

// A program from its kept binary, or 0 when there is none the driver takes.
GLuint LoadBinary(const std::string& path) {
  // The size is checked before anything is allocated. A file must hold more than the four bytes of
  // the format, and the upper limit also keeps the length within a GLsizei.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size <= sizeof(uint32_t) || size > kMaxBinaryBytes + sizeof(uint32_t)) return 0;
  std::ifstream in(path, std::ios::binary);
  uint32_t format = 0;
  if (!in.read(reinterpret_cast<char*>(&format), sizeof format)) return 0;
  std::vector<char> data(static_cast<size_t>(size - sizeof format));
  if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return 0;
  GLuint p = glCreateProgram();
  glProgramBinary(p, format, data.data(), static_cast<GLsizei>(data.size()));
  // The driver reports a binary it refuses as a failed link. The program is then deleted and 0
  // sends CompileProgram on to the sources.
  if (Linked(p)) return p;
  glDeleteProgram(p);
  return 0;
}

// Stores the driver's format in four bytes and the binary after it, the layout LoadBinary reads.
// Having nothing to store is no error: the program works without a kept copy.
void SaveBinary(GLuint p, const std::string& path) {
  GLint length = 0;
  glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  std::vector<char> data(static_cast<size_t>(length));
  GLenum format = 0;
  glGetProgramBinary(p, length, &length, &format, data.data());
  if (length <= 0) return;
  // Written aside and renamed: a game started meanwhile never reads half a file.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    const auto f = static_cast<uint32_t>(format);
    out.write(reinterpret_cast<const char*>(&f), sizeof f);
    out.write(data.data(), length);
    if (!out) return;
  }
  std::rename(part.c_str(), path.c_str());
}

}  // namespace

// The folder must exist already, because SaveBinary creates files but no folders.
void SetProgramCacheDir(std::string dir) { CacheDir() = std::move(dir); }

// Tries the cache first, then the open batch, then compiles on the spot. A program found in the
// cache is linked already and never enters the batch. `error` is written only when a program built
// on the spot fails; for a queued one the failure comes out of the batch's Finish or FinishSome.
GLuint CompileProgram(const char* vertex, const char* fragment, std::string& error) {
  GLint formats = 0;
  // The driver is asked for its formats only when a folder is set. With no folder or no format
  // `path` stays empty, and that turns off loading, the retrievable hint and saving alike.
  if (!CacheDir().empty()) glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  const std::string path = formats > 0 ? BinaryPath(vertex, fragment) : std::string();
  if (!path.empty())
    if (GLuint p = LoadBinary(path)) return p;
  ProgramBatch::Job job{glCreateProgram(), 0, 0, vertex, fragment, path};
  // The name is valid now, though nothing is attached to it yet. The job holds its own copies of
  // the sources, so the caller's strings need not outlive this call.
  if (ProgramBatch* batch = OpenBatch()) {
    batch->jobs_.push_back(std::move(job));
    return batch->jobs_.back().program;
  }
  ProgramBatch::Send(job);
  return ProgramBatch::End(job, error);
}

void ProgramBatch::Send(Job& job) {
  // Nothing here asks how the compiles went: each answer would wait for the compiler.
  job.vs = StartShader(GL_VERTEX_SHADER, job.vertex.c_str());
  job.fs = StartShader(GL_FRAGMENT_SHADER, job.fragment.c_str());
  glAttachShader(job.program, job.vs);
  glAttachShader(job.program, job.fs);
  // The hint has to be set before the link for the driver to keep the binary ready for SaveBinary.
  if (!job.binaryPath.empty()) glProgramParameteri(job.program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(job.program);
}

// Must follow Send for the same job, and once only, because it frees the shaders. Asking for the
// link status makes it wait if the driver is still at work.
GLuint ProgramBatch::End(Job& job, std::string& error) {
  const GLuint p = job.program;
  const bool linked = Linked(p);
  if (!linked) {
    // The shader that did not compile says more than the link does.
    char log[2048] = {};
    GLint ok = 0;
    for (GLuint s : {job.vs, job.fs}) {
      glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
      if (ok) continue;
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      error = std::string("shader: ") + log;
      break;
    }
    // `ok` is still nonzero here only if both shaders compiled, so the fault lies in the link and
    // the program's own log is the one to report.
    if (ok) {
      glGetProgramInfoLog(p, sizeof log, nullptr, log);
      error = std::string("program: ") + log;
    }
  }
  // Detached, the shaders are really freed (attached, they would live on with the program).
  glDetachShader(p, job.vs);
  glDetachShader(p, job.fs);
  glDeleteShader(job.vs);
  glDeleteShader(job.fs);
  if (!linked) {
    glDeleteProgram(p);
    return 0;
  }
  if (!job.binaryPath.empty()) SaveBinary(p, job.binaryPath);
  return p;
}

// A batch made while another is open does not take over: it starts closed and stays empty, and
// CompileProgram keeps filling the first.
ProgramBatch::ProgramBatch(bool driverCompilesInParallel) : parallel_(driverCompilesInParallel) {
  if (!OpenBatch()) OpenBatch() = this;
  else open_ = false;
}

// Programs still queued are sent and ended here, so the GL context must still be current. Those
// that link stay alive for their callers.
ProgramBatch::~ProgramBatch() {
  std::string ignored;
  Finish(ignored);
}

// Clears the shared pointer only if it is this batch's own, so closing a second batch leaves the
// first one open. A closed batch is not opened again.
void ProgramBatch::Close() {
  if (open_ && OpenBatch() == this) OpenBatch() = nullptr;
  open_ = false;
}

// Meant to be called once a frame until it is true. Without a parallel driver each call sends one
// job, and the answer turns true on the call after the last: three jobs give false three times and
// then true.
bool ProgramBatch::Advance() {
  Close();
  if (!parallel_) {
    // The one sent last time has had a frame to compile in; the next goes now.
    if (sent_ == jobs_.size()) return true;
    Send(jobs_[sent_++]);
    return false;
  }
  SendAll();
  for (const Job& j : jobs_) {
    GLint done = 0;
    glGetProgramiv(j.program, GL_COMPLETION_STATUS_KHR, &done);
    if (!done) return false;
  }
  return true;
}

// `sent_` marks how far sending has got, so it can follow some calls to Advance without sending a
// job twice.
void ProgramBatch::SendAll() {
  Close();
  for (; sent_ < jobs_.size(); ++sent_) Send(jobs_[sent_]);
}

bool ProgramBatch::Finish(std::string& error) {
  bool done = false;
  // An empty `timeUp` never stops the loop, so `done` is sure to be true and need not be looked
  // at.
  return FinishSome({}, done, error);
}

// Ends at least one job a call if any is left, so repeated calls get to the end even when `timeUp`
// is true at once. A true result with `done` false says nothing yet about failures; look at `done`
// first.
bool ProgramBatch::FinishSome(const std::function<bool()>& timeUp, bool& done, std::string& error) {
  SendAll();
  done = false;
  while (ended_ < jobs_.size()) {
    std::string why;
    // Only the first failure's log is kept, in a member so that it lasts across calls, but the
    // jobs after it are still ended and their shaders freed.
    if (!End(jobs_[ended_++], why) && !failed_) {
      failure_ = why;
      failed_ = true;
    }
    if (ended_ < jobs_.size() && timeUp && timeUp()) return true;
  }
  done = true;
  const bool ok = !failed_;
  if (failed_) error = failure_;
  // The lists and marks are cleared together, as `sent_` and `ended_` are positions in `jobs_`. A
  // further Finish then has nothing to do and returns true.
  jobs_.clear();
  sent_ = ended_ = 0;
  failed_ = false;
  failure_.clear();
  return ok;
}

// `rgba` must hold width * height * 4 bytes. Sides are halved rounding down and stop at 1, the
// sizes MakeTexture expects: 5 x 2 gives 2 x 1 and then 1 x 1.
std::vector<std::vector<uint8_t>> MipChain(int width, int height, std::vector<uint8_t> rgba) {
  std::vector<std::vector<uint8_t>> levels;
  levels.push_back(std::move(rgba));
  for (int w = width, h = height; w > 1 || h > 1;) {
    const std::vector<uint8_t>& level = levels.back();
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<uint8_t> next(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4);
    // The clamp matters once a side is down to 1, where 2 * x + 1 would fall outside: the one row
    // or column is then read twice. An odd side above 1 loses its last column or row.
    auto at = [&](int x, int y, int c) {
      return level[(static_cast<size_t>(std::min(y, h - 1)) * static_cast<size_t>(w) + static_cast<size_t>(std::min(x, w - 1))) * 4 +
                   static_cast<size_t>(c)];
    };
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x)
        for (int c = 0; c < 4; ++c)
          next[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
              static_cast<uint8_t>((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c) + 2) / 4);
    levels.push_back(std::move(next));
    w = nw;
    h = nh;
  }
  return levels;
}

// The chain must be a single level or run down to 1 x 1: GL treats a texture with a mipmap filter
// and missing levels as incomplete. The new texture is left bound, and the unpack alignment stays
// at 1.
GLuint MakeTexture(int width, int height, const std::vector<std::vector<uint8_t>>& levels, bool repeat) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t l = 0; l < levels.size(); ++l) {
    const int w = std::max(1, width >> l), h = std::max(1, height >> l);
    // An empty level is left for the GPU to fill (a sky map is painted into).
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[l].empty() ? nullptr : levels[l].data());
  }
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // GL's default filter expects mipmaps, so a lone level needs plain GL_LINEAR to be sampled at
  // all.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels.size() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  return t;
}

GLuint MakeBlankTexture(int width, int height, GLint internalFormat, GLenum format) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// With `mipmaps` the pixels must be given, since MipChain reads them. Without it an empty `rgba`
// only reserves the storage.
GLuint MakeTexture(int width, int height, const std::vector<uint8_t>& rgba, bool repeat, bool mipmaps) {
  // The smaller levels are box-filtered on the CPU rather than by glGenerateMipmap: a software
  // rasteriser makes those with a blit shader it has to compile first, a long stall on the
  // first frame.
  if (mipmaps) return MakeTexture(width, height, MipChain(width, height, rgba), repeat);
  return MakeTexture(width, height, std::vector<std::vector<uint8_t>>(1, rgba), repeat);
}

}  // namespace render
