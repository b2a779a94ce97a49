#include "tools/production/Scenery.h"

namespace production {

std::string PillarVertex(bool shadow) {
  std::string text = shadow ? ":name \"pillar shadow vertex\"\n" : ":name \"pillar vertex\"\n";
  text += ":param float spacing\n:param float lift\n:param float wave\n:input vec3 aPosition\n";
  if (!shadow) {
    text +=
        ":input vec2 aTexCoord\n:input vec3 aNormal\n:output vec3 vWorldPosition\n:output vec3 vNormal\n"
        ":output vec2 vTexCoord\n:output vec4 vShadowCoord\n:output vec3 vEye\n:global mat4 gTransformation\n"
        ":global mat4 gWorld\n:global mat4 gCamera\n";
  }
  text += ":global mat4 gSkylightTransformation\n";
  text += R"(// Instances stand on a square grid; each rises on the beat by its own phase.
SHADER {
  const int side = )" +
          std::to_string(kPillarSide) + R"(;
  ivec2 cell = ivec2(gl_InstanceID % side, gl_InstanceID / side);
  float seed = hash12(vec2(cell));
  float height = 1.0 + seed * 2.0 + lift * (0.5 + 0.5 * sin(wave * PI * 0.5 + seed * 2.0 * PI));
  vec2 offset = (vec2(cell) - float(side - 1) * 0.5) * spacing;
  vec4 position = vec4(aPosition.x + offset.x, (aPosition.y + 1.0) * height, aPosition.z + offset.y, 1.0);
)";
  if (shadow) {
    text += "  gl_Position = position * gSkylightTransformation;\n}\n";
  } else {
    text += R"(  vWorldPosition = (position * gWorld).xyz;
  vNormal = transformDirection(gWorld, aNormal);
  vTexCoord = aTexCoord * vec2(1.0, height);
  vShadowCoord = position * gSkylightTransformation;
  vEye = (vec4(0.0, 0.0, 0.0, 1.0) * inverse(gCamera)).xyz;
  gl_Position = position * gTransformation;
}
)";
  }
  return text;
}

V4 TextRect(float centerX, float centerY, float width, float pixelsWide, float pixelsHigh) {
  float height = width * pixelsHigh / pixelsWide * kLayoutAspect;
  return {centerX - width / 2, centerY - height / 2, width, height};
}

}  // namespace production
