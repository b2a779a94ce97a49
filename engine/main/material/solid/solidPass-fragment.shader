:name "solid fragment"
:param vec4 baseColor
:param sampler2D baseTexture
:param float textureScale
:param float emissive
:param float specular
:input vec3 vWorldPosition
:input vec3 vNormal
:input vec2 vTexCoord
:input vec4 vShadowCoord
:input vec3 vEye
:output vec4 GBufferTargetA
:global vec3 gSkylightDirection
:global vec3 gSkylightColor
:global float gSkylightAmbient
:global float gSkylightSpread
:global float gSkylightSampleSpread
:global float gSkylightTextureSizeRecip
:global sampler2D gSkylightTexture

// Share of the skylight that reaches the point: a disc of shadow-map samples
// whose radius grows with "Shadow spread", spaced by "Sample spread".
float skylightVisibility(vec4 shadowCoord, float facing) {
  vec3 coord = shadowCoord.xyz / shadowCoord.w * 0.5 + 0.5;
  if (coord.x <= 0.0 || coord.x >= 1.0 || coord.y <= 0.0 || coord.y >= 1.0 || coord.z >= 1.0) return 1.0;
  float bias = gSkylightTextureSizeRecip * (1.5 + 3.0 * (1.0 - facing));
  float radius = gSkylightTextureSizeRecip * max(gSkylightSampleSpread, 1.0) * (0.25 + gSkylightSpread * 0.075);
  float angle = hash12(gl_FragCoord.xy) * 2.0 * PI;
  float lit = 0.0;
  const int taps = 12;
  for (int i = 0; i < taps; ++i) {
    float r = sqrt((float(i) + 0.5) / float(taps));
    float a = angle + float(i) * 2.39996;
    vec2 offset = vec2(cos(a), sin(a)) * r * radius;
    float stored = texture(gSkylightTexture, coord.xy + offset).r;
    lit += coord.z - bias <= stored ? 1.0 : 0.0;
  }
  return lit / float(taps);
}

SHADER {
  vec3 normal = normalize(vNormal);
  vec3 toLight = normalize(gSkylightDirection);
  float facing = dot(normal, toLight);
  float diffuse = max(facing, 0.0);
  float visibility = diffuse > 0.0 ? skylightVisibility(vShadowCoord, diffuse) : 0.0;
  vec4 albedo = baseColor;
#ifdef baseTexture_CONNECTED
  albedo *= texture(baseTexture, vTexCoord * (textureScale > 0.0 ? textureScale : 1.0));
#endif
  vec3 toEye = normalize(vEye - vWorldPosition);
  vec3 halfway = normalize(toLight + toEye);
  float highlight = pow(max(dot(normal, halfway), 0.0), 48.0) * specular * visibility;
  float light = gSkylightAmbient + (1.0 - gSkylightAmbient) * diffuse * visibility;
  vec3 color = albedo.rgb * light * gSkylightColor + highlight * gSkylightColor + albedo.rgb * emissive;
  // Alpha is 1 minus how much of the point glows: cleared pixels (alpha 1)
  // and plain surfaces then agree, so downsampling makes no glow at their edges.
  GBufferTargetA = vec4(color, 1.0 - clamp(emissive, 0.0, 1.0));
}
