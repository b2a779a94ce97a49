:name "sky vertex"
:input vec3 aPosition
:output vec2 vScreen
SHADER {
  vScreen = aPosition.xy;
  // At the far end of the depth range, behind everything.
  gl_Position = vec4(aPosition.xy, 0.9999, 1.0);
}
