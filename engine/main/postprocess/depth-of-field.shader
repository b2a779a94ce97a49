:name "depth of field"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2DMS gGBufferSourceA
:global sampler2DMS gDepthBufferSource
:global mat4 gProjection
:global float gPPDofFocusDistance
:global float gPPDofBlur

// Distance from the camera of a depth-buffer value, undoing the perspective.
float viewDistance(float depth) {
  float a = gProjection[2][2];
  float b = gProjection[3][2];
  return b / ((depth * 2.0 - 1.0) + a);
}

float blurRadius(ivec2 pixel) {
  float distance = viewDistance(texelFetch(gDepthBufferSource, pixel, 0).r);
  float focus = max(gPPDofFocusDistance, 0.001);
  return clamp(abs(distance - focus) / focus * gPPDofBlur, 0.0, 24.0);
}

SHADER {
  ivec2 size = textureSize(gGBufferSourceA);
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 center = texelFetch(gGBufferSourceA, pixel, 0);
  float radius = blurRadius(pixel);
  vec3 sum = center.rgb;
  float weight = 1.0;
  const int taps = 24;
  for (int i = 0; i < taps; ++i) {
    float r = sqrt((float(i) + 0.5) / float(taps)) * radius;
    float a = float(i) * 2.39996;
    ivec2 tap = clamp(pixel + ivec2(vec2(cos(a), sin(a)) * r), ivec2(0), size - 1);
    // A sharp near sample does not bleed over a blurred background.
    float w = min(blurRadius(tap), radius) >= r * 0.5 ? 1.0 : 0.0;
    sum += texelFetch(gGBufferSourceA, tap, 0).rgb * w;
    weight += w;
  }
  GBufferTargetA = vec4(sum / weight, center.a);
}
