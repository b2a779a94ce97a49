#pragma once

#include <map>
#include <string>

// Counts the OpenGL calls that really reach the driver: the OpenGL 1.1 entry
// points are wrapped at link time (-Wl,--wrap), the later ones by swapping
// GLEW's function pointers. Start() after the context exists.
namespace GLCallCounter {

void Start();
void Reset();
int Count(const std::string& function);

}  // namespace GLCallCounter
