:name "gaussian blur, horizontal"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2D gPPGauss
:global vec2 gPPGaussPixelSize
:global vec2 gPPGaussRelativeSize

vec3 colorAt(vec2 uv) {
  vec2 limit = gPPGaussRelativeSize - gPPGaussPixelSize * 0.5;
  return texture(gPPGauss, clamp(uv, gPPGaussPixelSize * 0.5, limit)).rgb;
}

SHADER {
  vec2 uv = vTexCoord * gPPGaussRelativeSize;
  vec2 step = vec2(gPPGaussPixelSize.x, 0.0);
  vec3 sum = colorAt(uv) * 0.2270270;
  sum += (colorAt(uv + step * 1.3846154) + colorAt(uv - step * 1.3846154)) * 0.3162162;
  sum += (colorAt(uv + step * 3.2307692) + colorAt(uv - step * 3.2307692)) * 0.0702703;
  GBufferTargetA = vec4(sum, 1.0);
}
