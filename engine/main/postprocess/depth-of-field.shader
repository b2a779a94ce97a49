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
const int kRings = 4;
const int kTapsPerRing = 4;
// Golden angle: each ring starts turned against the last, so no spokes form.
const float kRingTurn = 2.39996;
const float kTau = 6.2831853;
// Directions looked along for a blurred thing in front that reaches over
// this pixel.
const int kProbes = 8;

// Distance from the camera of a depth-buffer value, undoing the perspective.
// Matrices arrive transposed: [2][3] is the depth term, [2][2] the scale.
float viewDistance(float depth) {
  float a = gProjection[2][2];
  float b = gProjection[2][3];
  return b / ((depth * 2.0 - 1.0) + a);
}

float distanceAt(ivec2 pixel) { return viewDistance(texelFetch(gDepthBufferSource, pixel, 0).r); }

float blurOf(float distance) {
  float focus = max(gPPDofFocusDistance, 0.001);
  return clamp(abs(distance - focus) / focus * gPPDofBlur, 0.0, kMaxRadius);
}

// A number from 0 to 1 that differs from pixel to pixel.
float pixelHash(ivec2 pixel) { return fract(sin(dot(vec2(pixel), vec2(12.9898, 78.233))) * 43758.5453); }

SHADER {
  ivec2 size = textureSize(gGBufferSourceA);
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  // The pixel itself from all its samples: in focus it stays anti-aliased.
  // The taps around it blur, and one sample each serves them.
  int samples = max(int(gGBufferSampleCount + 0.5), 1);
  vec4 center = vec4(0.0);
  for (int s = 0; s < samples; ++s) center += texelFetch(gGBufferSourceA, pixel, s);
  center /= float(samples);
  float centerDistance = distanceAt(pixel);
  float ownRadius = blurOf(centerDistance);
  // A blurred thing in front spreads over what lies behind it, even where
  // that is sharp: gather as far as the nearest such thing reaches.
  float radius = ownRadius;
  for (int i = 0; i < kProbes; ++i) {
    vec2 direction = vec2(cos(float(i) * kTau / float(kProbes)), sin(float(i) * kTau / float(kProbes)));
    for (int step = 1; step <= 2; ++step) {
      float away = kMaxRadius * float(step) * 0.5;
      ivec2 probe = clamp(pixel + ivec2(round(direction * away)), ivec2(0), size - 1);
      float probeDistance = distanceAt(probe);
      float reach = blurOf(probeDistance);
      if (probeDistance < centerDistance && reach >= away * 0.5) radius = max(radius, min(reach, away));
    }
  }
  // Each pixel turns its rings its own way, so the taps' pattern shows as
  // fine grain rather than as blocky streaks.
  float turn = pixelHash(pixel) * kTau;
  vec3 sum = center.rgb;
  float count = 1.0;
  for (int ring = 1; ring <= kRings; ++ring) {
    float r = radius * float(ring) / float(kRings);
    int taps = ring * kTapsPerRing;
    for (int i = 0; i < taps; ++i) {
      float a = turn + float(ring) * kRingTurn + float(i) * kTau / float(taps);
      ivec2 tap = clamp(pixel + ivec2(round(vec2(cos(a), sin(a)) * r)), ivec2(0), size - 1);
      float tapDistance = distanceAt(tap);
      // A sample shows here as far as its own blur reaches this pixel,
      // fading over a pixel: a sharp object neither bleeds into the blurred
      // background around it nor leaves a hard-edged hole. Beyond the
      // pixel's own blur only what lies in front of it spreads over it. A
      // sample that does not reach counts as the mean so far, so a partly
      // covered disc does not darken or brighten the pixel.
      float reach = smoothstep(r - 1.0, r + 1.0, blurOf(tapDistance));
      if (r > ownRadius + 1.0 && tapDistance >= centerDistance) reach = 0.0;
      sum += mix(sum / count, texelFetch(gGBufferSourceA, tap, 0).rgb, reach);
      count += 1.0;
    }
  }
  GBufferTargetA = vec4(sum / count, center.a);
}
