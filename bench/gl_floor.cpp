// What the platform alone costs, for reading the window's figures beside it: an SDL window
// with an OpenGL ES 3.0 context, one trivial program and one triangle a frame, 120 frames,
// at the benchmark's 720 x 1280 (--size WxH and --frames N say otherwise). It prints the
// milliseconds to its first frame drawn, counted like the game's: from DIALBRAWL_PROFILE_START
// (when it was launched, date +%s%N) if set, else from main. DIALBRAWL_FRAME_LOG=FILE writes each
// frame's milliseconds, paced as the game paces its own (one frame in flight). Its peak memory
// is read from outside (bench/bench_lib.sh).
#include <SDL.h>
#include <GLES3/gl3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

GLuint Shader(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono;
  int width = 720, height = 1280, frames = 120;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0 && std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) width = 0;
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
  }
  if (width <= 0 || height <= 0 || frames <= 0) {
    std::fprintf(stderr, "usage: bench_gl_floor [--size WxH] [--frames N]\n");
    return 2;
  }
  auto start = system_clock::now();
  if (const char* launch = std::getenv("DIALBRAWL_PROFILE_START"))
    start = system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(std::atoll(launch))));
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "no window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_OPENGL);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) {
    std::fprintf(stderr, "no OpenGL ES 3.0 context: %s\n", SDL_GetError());
    return 1;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, Shader(GL_VERTEX_SHADER, "#version 300 es\nin vec4 p;\nout vec4 v;\nvoid main() { v = p; gl_Position = p; }\n"));
  glAttachShader(program, Shader(GL_FRAGMENT_SHADER,
                                 "#version 300 es\nprecision mediump float;\nin vec4 v;\nout vec4 o;\nvoid main() { o = v; }\n"));
  glLinkProgram(program);
  glUseProgram(program);
  const float triangle[] = {-1, -1, 0, 1, 1, -1, 0, 1, 0, 1, 0, 1};
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnable(GL_DEPTH_TEST);
  std::FILE* frameLog = nullptr;
  if (const char* path = std::getenv("DIALBRAWL_FRAME_LOG"); path && *path) frameLog = std::fopen(path, "w");
  GLsync before = nullptr;
  for (int frame = 0; frame < frames; ++frame) {
    auto frameStart = steady_clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(window);
    if (frame == 0) {
      glFinish();
      std::printf("first frame drawn at %.1f ms\n", duration<double, std::milli>(system_clock::now() - start).count());
    }
    GLsync sent = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (before) {
      glClientWaitSync(before, 0, 1'000'000'000);
      glDeleteSync(before);
    }
    before = sent;
    if (frameLog) std::fprintf(frameLog, "%.3f\n", duration<double, std::milli>(steady_clock::now() - frameStart).count());
  }
  glFinish();
  if (before) glDeleteSync(before);
  if (frameLog) std::fclose(frameLog);
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
