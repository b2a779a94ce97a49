:name "shadow vertex"
:input vec3 aPosition
:global mat4 gSkylightTransformation
SHADER {
  gl_Position = vec4(aPosition, 1.0) * gSkylightTransformation;
}
