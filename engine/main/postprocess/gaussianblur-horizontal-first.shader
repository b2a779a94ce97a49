:name "gaussian blur, horizontal, glow extraction"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2D gPPGauss
:global vec2 gPPGaussPixelSize
:global vec2 gPPGaussRelativeSize

// The first pass keeps only what glows: colour weighted by the glow, which
// the solid material stores as 1 minus alpha.
vec3 glowAt(vec2 uv) {
  vec2 limit = gPPGaussRelativeSize - gPPGaussPixelSize * 0.5;
  vec4 texel = texture(gPPGauss, clamp(uv, gPPGaussPixelSize * 0.5, limit));
  return texel.rgb * (1.0 - texel.a);
}

SHADER {
  vec2 uv = vTexCoord * gPPGaussRelativeSize;
  vec2 step = vec2(gPPGaussPixelSize.x, 0.0);
  vec3 sum = glowAt(uv) * 0.2270270;
  sum += (glowAt(uv + step * 1.3846154) + glowAt(uv - step * 1.3846154)) * 0.3162162;
  sum += (glowAt(uv + step * 3.2307692) + glowAt(uv - step * 3.2307692)) * 0.0702703;
  GBufferTargetA = vec4(sum, 1.0);
}
