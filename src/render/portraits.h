// Character portraits for the UI, rendered once from the same bodies that fight.
#pragma once

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pf {
class World;
}

namespace render {

class Renderer3D;

class Portraits {
 public:
  Portraits();
  ~Portraits();
  // A square RGBA texture of the named body's head and shoulders; 0 for an unknown body.
  GLuint Get(Renderer3D& renderer, std::string_view body);

 private:
  std::unique_ptr<pf::World> world_;  // holds the posed bodies, never runs a frame
  std::unordered_map<std::string, GLuint> textures_;
  GLuint fbo_ = 0, depth_ = 0;
  bool checked_ = false, complete_ = false;  // whether the driver takes the portraits' framebuffer
};

}  // namespace render
