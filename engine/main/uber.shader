:name "uber"
// Put in front of every stage of every program: helpers any stub may call.
const float PI = 3.14159265358979;

float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, vec3(0.0), vec3(1.0)); }

// Matrices arrive transposed, so a matrix applies to a vector as v * M.
vec4 transformPoint(mat4 m, vec3 p) { return vec4(p, 1.0) * m; }
vec3 transformDirection(mat4 m, vec3 d) { return (vec4(d, 0.0) * m).xyz; }

float luminance(vec3 color) { return dot(color, vec3(0.2126, 0.7152, 0.0722)); }

// Filmic curve (ACES fit by Narkowicz).
float toneCurve(float x) { return saturate((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14)); }

// The curve on the brightest channel, the others scaled with it: each keeps
// its share, so a bright orange stays orange. Bent channel by channel, the
// brighter ones would flatten first and push every colour toward yellow
// and white.
vec3 toneMap(vec3 x) {
  x = max(x, vec3(0.0));
  float peak = max(max(x.r, x.g), x.b);
  return peak > 0.0 ? x * (toneCurve(peak) / peak) : vec3(0.0);
}

float hash12(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}

SHADER {}
