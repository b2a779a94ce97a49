:name "depth of field"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2DMS gGBufferSourceA
:global sampler2DMS gDepthBufferSource
:global mat4 gProjection
:global float gPPDofFocusDistance
:global float gPPDofBlur
:global float gGBufferSampleCount

// The largest blur radius, in pixels.
const float kMaxRadius = 24.0;
// Taps lie on rings around the pixel; ring k holds k * kTapsPerRing of them,
// so the disc is covered evenly from its centre to its rim.
const int kRings = 3;
const int kTapsPerRing = 4;
// Golden angle: each ring starts turned against the last, so no spokes form.
const float kRingTurn = 2.39996;
const float kTau = 6.2831853;

// Distance from the camera of a depth-buffer value, undoing the perspective.
// Matrices arrive transposed: [2][3] is the depth term, [2][2] the scale.
float viewDistance(float depth) {
  float a = gProjection[2][2];
  float b = gProjection[2][3];
  return b / ((depth * 2.0 - 1.0) + a);
}

float blurRadius(ivec2 pixel) {
  float distance = viewDistance(texelFetch(gDepthBufferSource, pixel, 0).r);
  float focus = max(gPPDofFocusDistance, 0.001);
  return clamp(abs(distance - focus) / focus * gPPDofBlur, 0.0, kMaxRadius);
}

SHADER {
  ivec2 size = textureSize(gGBufferSourceA);
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  // The pixel itself from all its samples: in focus it stays anti-aliased.
  // The taps around it blur, and one sample each serves them.
  int samples = max(int(gGBufferSampleCount + 0.5), 1);
  vec4 center = vec4(0.0);
  for (int s = 0; s < samples; ++s) center += texelFetch(gGBufferSourceA, pixel, s);
  center /= float(samples);
  float radius = blurRadius(pixel);
  vec3 sum = center.rgb;
  float count = 1.0;
  for (int ring = 1; ring <= kRings; ++ring) {
    float r = radius * float(ring) / float(kRings);
    int taps = ring * kTapsPerRing;
    for (int i = 0; i < taps; ++i) {
      float a = float(ring) * kRingTurn + float(i) * kTau / float(taps);
      ivec2 tap = clamp(pixel + ivec2(round(vec2(cos(a), sin(a)) * r)), ivec2(0), size - 1);
      // A sample shows here as far as its own blur reaches this pixel,
      // fading over a pixel: a sharp object neither bleeds into the blurred
      // background around it nor leaves a hard-edged hole. A sample that
      // does not reach counts as the mean so far, so a partly covered disc
      // does not darken or brighten the pixel.
      float reach = smoothstep(r - 1.0, r + 1.0, blurRadius(tap));
      sum += mix(sum / count, texelFetch(gGBufferSourceA, tap, 0).rgb, reach);
      count += 1.0;
    }
  }
  GBufferTargetA = vec4(sum / count, center.a);
}
