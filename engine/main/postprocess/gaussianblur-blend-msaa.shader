:name "blend glow onto the picture"
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2DMS gGBufferSourceA
:global sampler2D gPPGauss
:global vec2 gPPGaussRelativeSize

SHADER {
  vec3 sharp = texelFetch(gGBufferSourceA, ivec2(gl_FragCoord.xy), 0).rgb;
  vec3 glow = texture(gPPGauss, vTexCoord * gPPGaussRelativeSize).rgb;
  vec3 color = toneMap(sharp + glow * 1.6);
  // Gamma for the display, plus a touch of noise against banding.
  color = pow(color, vec3(1.0 / 2.2)) + (hash12(gl_FragCoord.xy) - 0.5) / 255.0;
  GBufferTargetA = vec4(color, 1.0);
}
