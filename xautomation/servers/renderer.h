#ifndef THREEPOINTS_XAUTOMATION_RENDERER_H
#define THREEPOINTS_XAUTOMATION_RENDERER_H

#include <string>
#include <vector>

namespace xautomation {

// For every OpenGL program that the library starts: Mesa keeps no shader
// cache, so that no run writes into a home directory.
inline constexpr const char *kNoShaderCache = "MESA_SHADER_CACHE_DISABLE=true";

// The OpenGL renderer (GL_RENDERER) that a program gets on `display` with
// the extra `environment` ("NAME=value"), read by a probe run in a child so
// that the environment is the probe's alone. Throws std::runtime_error with
// the probe's message when it finds none.
std::string rendererOn(const std::string &display,
                       const std::vector<std::string> &environment = {});

} // namespace xautomation

#endif
