:name "blend glow onto the picture"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2DMS gGBufferSourceA
:global sampler2D gPPGauss
:global vec2 gPPGaussRelativeSize
:global float gGBufferSampleCount

SHADER {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec3 glow = texture(gPPGauss, vTexCoord * gPPGaussRelativeSize).rgb * 1.6;
  // Each sample is tone-mapped on its own and then averaged, so an edge
  // between a bright surface and a dark one keeps its in-between levels.
  int samples = max(int(gGBufferSampleCount + 0.5), 1);
  vec3 color = vec3(0.0);
  for (int s = 0; s < samples; ++s) color += toneMap(texelFetch(gGBufferSourceA, pixel, s).rgb + glow);
  color /= float(samples);
  // Gamma for the display, plus a touch of noise against banding.
  color = pow(color, vec3(1.0 / 2.2)) + (hash12(gl_FragCoord.xy) - 0.5) / 255.0;
  GBufferTargetA = vec4(color, 1.0);
}
