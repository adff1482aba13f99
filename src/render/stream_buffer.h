// Sending what is drawn anew each frame (batches, particles, the canvas) into a buffer that only grows.
#pragma once

#include <GLES3/gl3.h>

#include <cstddef>

namespace render {

// Makes the storage of the buffer bound to `target` (`capacity` bytes now) hold `bytes`: made
// again only when it is too small, half as large again as asked so a growing frame settles. A fresh glBufferData every frame had the driver free and
// allocate (and the kernel fault in) a new block of the frame's size each time.
inline void ReserveStream(GLenum target, size_t& capacity, size_t bytes) {
  if (bytes <= capacity) return;
  capacity = bytes + bytes / 2;
  glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
}

// Writes `bytes` of `data` at the start of the buffer bound to `target`, grown as above.
inline void StreamInto(GLenum target, size_t& capacity, const void* data, size_t bytes) {
  if (bytes == 0) return;
  ReserveStream(target, capacity, bytes);
  glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace render
