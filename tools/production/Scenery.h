#pragma once

#include <string>

#include "tools/production/Builder.h"

// Pieces both productions build from: the instanced pillars' vertex stubs
// and the placement of texts.
namespace production {

constexpr int kPillarSide = 12;

// The vertex stub of the pillars' solid pass, or of their shadow pass.
std::string PillarVertex(bool shadow);

// Texts are laid out for a 16:9 screen; the overlay keeps them in proportion
// on any other.
constexpr float kLayoutAspect = 16.0f / 9.0f;

// Keeps a text's proportions on a 16:9 screen: rect is (x, y, width, height)
// in clip space, centred on (x, y).
V4 TextRect(float centerX, float centerY, float width, float pixelsWide, float pixelsHigh);

}  // namespace production
