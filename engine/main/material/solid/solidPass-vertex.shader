:name "solid vertex"
:input vec3 aPosition
:input vec2 aTexCoord
:input vec3 aNormal
:output vec3 vWorldPosition
:output vec3 vNormal
:output vec2 vTexCoord
:output vec4 vShadowCoord
:output vec3 vEye
:global mat4 gTransformation
:global mat4 gWorld
:global mat4 gCamera
:global mat4 gSkylightTransformation
SHADER {
  vec4 position = vec4(aPosition, 1.0);
  vWorldPosition = (position * gWorld).xyz;
  // Meshes without normals read (0, 0, 0): face the sky then.
  vec3 normal = dot(aNormal, aNormal) > 0.0 ? aNormal : vec3(0.0, 1.0, 0.0);
  vNormal = transformDirection(gWorld, normal);
  vTexCoord = aTexCoord;
  vShadowCoord = position * gSkylightTransformation;
  // The camera's world position: the view matrix inverted, applied to the origin.
  vEye = (vec4(0.0, 0.0, 0.0, 1.0) * inverse(gCamera)).xyz;
  gl_Position = position * gTransformation;
}
